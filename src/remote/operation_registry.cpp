#include "remote/operation_registry.h"

int OperationSpec::requiredCount() const
{
    // Trailing arguments with a default or of mode out may be left out.
    int n = int(args.size());
    while (n > 0 && (args[size_t(n - 1)].defaultValue || args[size_t(n - 1)].mode == ArgMode::Out))
        --n;
    return n;
}

bool OperationSpec::returnsArguments() const
{
    for (const ArgSpec& a : args)
        if (a.mode != ArgMode::In)
            return true;
    return false;
}

QString propertyPutName(const QString& property)
{
    return QStringLiteral("set_") + property;
}

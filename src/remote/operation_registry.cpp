#include "remote/operation_registry.h"

#include "platform/exception.h"

ZUVO_DECLARE_EXCEPTION(ERegistryError, Exception)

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

void OperationRegistry::add(OperationSpec spec)
{
    const QString key = spec.name.toUpper();
    if (ops_.contains(key))
        throw ERegistryError(QStringLiteral("Операция %1 зарегистрирована дважды").arg(spec.name));
    if (spec.family.isEmpty())
        spec.family = family_;
    order_ << key;
    ops_.insert(key, std::move(spec));
}

const OperationSpec* OperationRegistry::find(const QString& name) const
{
    auto it = ops_.constFind(name.toUpper());
    return it == ops_.constEnd() ? nullptr : &it.value();
}

std::vector<const OperationSpec*> OperationRegistry::all() const
{
    std::vector<const OperationSpec*> out;
    out.reserve(size_t(order_.size()));
    for (const QString& key : order_)
        out.push_back(&ops_.constFind(key).value());
    return out;
}

void OperationRegistry::beginFamily(const QString& name, const QString& title)
{
    family_ = name;
    families_.emplace_back(name, title);
}

void OperationRegistry::setReportsOwnErrors(const QString& name)
{
    auto it = ops_.find(name.toUpper());
    if (it == ops_.end())
        throw ERegistryError(QStringLiteral("Операция %1 не зарегистрирована").arg(name));
    it->reportsOwnErrors = true;
}

void OperationRegistry::method(const QString& name, SessionNeed need, std::vector<ArgSpec> args, OperationHandler h)
{
    add(OperationSpec{name, OperationKind::Method, need, std::move(args), true, std::move(h)});
}

void OperationRegistry::procedure(const QString& name, SessionNeed need, std::vector<ArgSpec> args, OperationHandler h)
{
    add(OperationSpec{name, OperationKind::Method, need, std::move(args), false, std::move(h)});
}

void OperationRegistry::property(const QString& name, SessionNeed need, ArgType type,
                                 std::function<Variant(DispatchTarget&)> get,
                                 std::function<void(DispatchTarget&, const Variant&)> put,
                                 std::optional<SessionNeed> putNeed)
{
    OperationSpec read{name, OperationKind::PropertyGet,
                       need, {},
                       true, [get](DispatchTarget& s, std::vector<Variant>&) {
            return get(s); }};
    read.resultType = type;
    add(std::move(read));
    if (put)
        add(OperationSpec{propertyPutName(name),
                          OperationKind::PropertyPut,
                          putNeed.value_or(need),
                          {ArgSpec{QStringLiteral("Value"), type}},
                          false,
                          [put](DispatchTarget& s, std::vector<Variant>& a) {
                              put(s, a.at(0));
                              return Variant();
                          }});
}

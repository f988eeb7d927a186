#include "core/data/zuvo_buffer.h"

#include <algorithm>

int ZuvoBufferList::create(const Variant& zuvo)
{
    if (zuvo.isClear())
        return -1;
    if (!zuvo.isArray() || zuvo.dimCount() != 1)
        throw EVariantError(QStringLiteral("Список сооружений должен быть одномерным массивом"));
    auto buffer = std::make_unique<TZuvoBuffer>();
    buffer->ids.reserve(size_t(std::max(0, zuvo.elementCount())));
    for (int i = zuvo.lowBound(); i <= zuvo.highBound(); ++i)
        buffer->ids.push_back(zuvo.at(i).toInt());
    buffer->size = int32_t(buffer->ids.size() * 4);
    std::sort(buffer->ids.begin(), buffer->ids.end());
    entries_.push_back(std::move(buffer));
    return int(entries_.size()) - 1;
}

void ZuvoBufferList::free(int number)
{
    if (number < 0 || number >= int(entries_.size()) || !entries_[size_t(number)])
        return;
    entries_[size_t(number)].reset();
    const bool allFree = std::all_of(entries_.begin(), entries_.end(), [](const auto& e) { return !e; });
    if (allFree)
        entries_.clear();
}

const TZuvoBuffer* ZuvoBufferList::at(int number) const
{
    if (number < 0 || number >= int(entries_.size()))
        return nullptr;
    return entries_[size_t(number)].get();
}

QString GradeWord(int grade)
{
    switch (grade) {
    case 1:
    case 2: return QStringLiteral("неуд.");
    case 3: return QStringLiteral("удовл.");
    case 4: return QStringLiteral("хор.");
    case 5: return QStringLiteral("отл.");
    default: return QString();
    }
}

QString ScoreWord(double score)
{
    QString word = QStringLiteral("хор.");
    if (score >= 4.5 && score <= 5.0)
        word = QStringLiteral("отл.");
    else if (score > 3.5 && score < 4.5)
        word = QStringLiteral("хор.");
    else if (score > 2.5 && score <= 3.5)
        word = QStringLiteral("удовл.");
    else if (score <= 2.5)
        word = QStringLiteral("неуд.");
    return word;
}

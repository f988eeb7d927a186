#include "core/data/zuvo_buffer.h"

#include "core/texts.h"

#include <algorithm>

int ZuvoBufferList::create(const Variant& zuvo)
{
    if (zuvo.isClear())
        return -1;
    if (!zuvo.isArray() || zuvo.dimCount() != 1)
        throw EVariantError(textOf(CoreText::StructureListNotVector));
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
    case 2: return textOf(CoreText::GradeBad);
    case 3: return textOf(CoreText::GradeFair);
    case 4: return textOf(CoreText::GradeGood);
    case 5: return textOf(CoreText::GradeExcellent);
    default: return QString();
    }
}

QString ScoreWord(double score)
{
    QString word = textOf(CoreText::GradeGood);
    if (score >= 4.5 && score <= 5.0)
        word = textOf(CoreText::GradeExcellent);
    else if (score > 3.5 && score < 4.5)
        word = textOf(CoreText::GradeGood);
    else if (score > 2.5 && score <= 3.5)
        word = textOf(CoreText::GradeFair);
    else if (score <= 2.5)
        word = textOf(CoreText::GradeBad);
    return word;
}

/*
 * Keeps the wording of the score statements in one table, so that the layout code can name a text
 * instead of spelling it. textOf looks a text up by its enumerator; MonthName reaches the twelve
 * months by counting from January, and so depends on their standing in a row.
 */
#include "documents/scores/score_texts.h"

namespace {

// Entries with %1 or %2 are patterns that still need their values put in. A blank at the end of a
// text is part of it, as in the averages line, which ends in a colon and a blank. BallDocName and
// CurrentTitle hold the same words but are separate entries, so a change to one leaves the other
// as it was.
constexpr TextEntry<ScoreText> kTexts[] = {
    {ScoreText::TableNotDeclared, "Балльность невозможно подсчитать, т.к. таблица балльности не была создана."},
    {ScoreText::SheetTitle, "Ведомость искусственных сооружений"},
    {ScoreText::BallDocName, "Ведомость балльных оценок"},
    {ScoreText::CurrentDocName, "Ведомость текущих оценок"},
    {ScoreText::Approve, "Утверждаю"},
    {ScoreText::DistanceChief, "Начальник  дистанции пути"},
    {ScoreText::FullName, "(фамилия, имя, отчество)"},
    {ScoreText::Month, "Месяц"},
    {ScoreText::KsKmCaption, "Ксост / Ксод"},
    {ScoreText::Signature, "подпись"},
    {ScoreText::SummaryTitle, "Сводная ведомость балльных оценок искусственных сооружений "},
    {ScoreText::BrigadeLine, "по участку мостовой  бригады ПЧМ "},
    {ScoreText::RowNumber, "№ п/п"},
    {ScoreText::PlaceHeading, "км, ПК, м"},
    {ScoreText::ReducedScores, "Приведенные балльные оценки сооружений: -  в числителе Ксост, в знаменателе - Ксод "},
    {ScoreText::AverageBall, "Средняя балльная оценка Ксост / Ксод: "},
    {ScoreText::AveragePoints, "Средняя балловая оценка Бсост / Бсод: "},
    {ScoreText::Quality, "Показатели качества по состоянию / содержанию: "},
    {ScoreText::CalculatedBy, "Расчет произвел ПЧМ"},
    {ScoreText::SignatureBelow, "(подпись)"},
    {ScoreText::CheckedBy, "Расчет проверил:"},
    // %1 the date in the short date format.
    {ScoreText::DateLine, "на %1 г."},
    {ScoreText::DateWord, "на"},
    {ScoreText::CurrentTitle, "Ведомость балльных оценок"},
    {ScoreText::LikeTrackTitle, "Ведомость универсальных балловых оценок ЗУВО"},
    {ScoreText::CardNumber, "№ карточки"},
    {ScoreText::PlaceWithPicket, "км, ПК+м"},
    {ScoreText::Track, "Путь"},
    {ScoreText::StructureName, "Наименование сооружения"},
    {ScoreText::Scheme, "Расчетная схема"},
    {ScoreText::YearBuilt, "Год постройки"},
    {ScoreText::Length, "Длина, м"},
    // The K of these two is a Latin letter.
    {ScoreText::KsHeading, "Kсост"},
    {ScoreText::KmHeading, "Kсод"},
    {ScoreText::BsHeading, "Бсост"},
    {ScoreText::BmHeading, "Бсод"},
    // %1 the railway code, %2 its name.
    {ScoreText::Railway, "%1 - %2"},
    {ScoreText::Distance, "ПЧ - %1"},
    {ScoreText::Workshop, "Цех: %1"},
    {ScoreText::TrackSuffix, ", путь: "},
    {ScoreText::Picket, ", пк"},
    {ScoreText::Metres, "м"},
    {ScoreText::WordBad, "неуд."},
    {ScoreText::WordFair, "удовл."},
    {ScoreText::WordGood, "хорошо"},
    {ScoreText::WordExcellent, "отлично"},
    {ScoreText::January, "Январь"},
    {ScoreText::February, "Февраль"},
    {ScoreText::March, "Март"},
    {ScoreText::April, "Апрель"},
    {ScoreText::May, "Май"},
    {ScoreText::June, "Июнь"},
    {ScoreText::July, "Июль"},
    {ScoreText::August, "Август"},
    {ScoreText::September, "Сентябрь"},
    {ScoreText::October, "Октябрь"},
    {ScoreText::November, "Ноябрь"},
    {ScoreText::December, "Декабрь"},
};
// Checked while compiling, so a new entry must stand at the place of its enumerator.
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(ScoreText name)
{
    return textFrom(kTexts, name);
}

QString MonthName(int month)
{
    // The month must be 1 to 12, as nothing is checked here: 1 gives January + 0, and 12 gives
    // January + 11, which is December.
    return textOf(ScoreText(int(ScoreText::January) + month - 1));
}

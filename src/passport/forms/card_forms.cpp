/*
 * Turns a structure's kind number into a form id, and an id into its printed name or a new form
 * object. The caller picks the id first and passes it on. Nothing is kept between calls, so each
 * call to MakeCardForm hands over a form that the caller owns.
 */
#include "passport/forms/card_forms.h"

std::optional<CardFormId> CardFormOf(int cZuvo, int adc)
{
    using F = CardFormId;
    // Both ends of a range count, and the gaps matter: 55 gives PU15, but 56 misses both ranges
    // and the switch and gives no form. 165 lies past the second range and is caught by the switch
    // as PU17a.
    if ((cZuvo >= 10 && cZuvo <= 55) || cZuvo == 80 || cZuvo == 90 || cZuvo == 100)
        return F::PU15;
    if (cZuvo >= 110 && cZuvo <= 160)
        return F::PU17;
    switch (cZuvo) {
    case 60: return F::PU15a;
    case 85: return F::PU15b;
    case 270: return F::PU15v;
    case 290: return F::PU15g;
    case 210: return F::PU16;
    case 230: return F::PU16a;
    case 240: return F::PU16b;
    case 260: return F::PU16v;
    case 165:
    case 170:
    case 180:
    case 182:
    case 184:
    case 250: return F::PU17a;
    case 190: return adc == 0 ? F::PU17v : F::PU17b;
    case 280: return F::PU17g;
    default: return std::nullopt;
    }
}

QString CardFormName(CardFormId id)
{
    // The names stand in the order of CardFormId, because the id is the index: PU17b is 11 and
    // picks "ПУ-17б". A new id in the enum needs its name at the same place.
    static const char* const names[kCardFormCount] = {"ПУ-15",  "ПУ-15а", "ПУ-15б", "ПУ-15в", "ПУ-15г",
                                                      "ПУ-16",  "ПУ-16а", "ПУ-16б", "ПУ-16в", "ПУ-17",
                                                      "ПУ-17а", "ПУ-17б", "ПУ-17в", "ПУ-17г"};
    return QString::fromUtf8(names[int(id)]);
}

std::unique_ptr<TCardForm> MakeCardForm(CardFormId id, const DocumentContext& context, int deployment)
{
    switch (id) {
    case CardFormId::PU15: return MakeReportPU15(context, deployment);
    case CardFormId::PU15a: return MakeReportPU15a(context, deployment);
    case CardFormId::PU15b: return MakeReportPU15b(context, deployment);
    case CardFormId::PU15v: return MakeReportPU15v(context, deployment);
    case CardFormId::PU15g: return MakeReportPU15g(context, deployment);
    case CardFormId::PU16: return MakeReportPU16(context, deployment);
    case CardFormId::PU16a: return MakeReportPU16a(context, deployment);
    case CardFormId::PU16b: return MakeReportPU16b(context, deployment);
    case CardFormId::PU16v: return MakeReportPU16v(context, deployment);
    case CardFormId::PU17: return MakeReportPU17(context, deployment);
    case CardFormId::PU17a: return MakeReportPU17a(context, deployment);
    case CardFormId::PU17b: return MakeReportPU17b(context, deployment);
    case CardFormId::PU17v: return MakeReportPU17v(context, deployment);
    case CardFormId::PU17g: return MakeReportPU17g(context, deployment);
    }
    return nullptr;
}

#pragma once
// The fourteen card forms, the form a structure's kind prints on, and the one place
// that makes a form. A form is one file (pu15.cpp, ...): its CardFormDef and the maker
// declared below; MakeCardForm lists them.
#include "passport/forms/card_form.h"

#include <memory>
#include <optional>

struct DocumentContext;

enum class CardFormId { PU15, PU15a, PU15b, PU15v, PU15g, PU16, PU16a, PU16b, PU16v, PU17, PU17a, PU17b, PU17v, PU17g };
inline constexpr int kCardFormCount = 14;

// The form of a structure of kind cZuvo; kind 190 prints PU-17b when it has current road
// rows (adc > 0) and PU-17v when it has none. No form for any other kind.
std::optional<CardFormId> CardFormOf(int cZuvo, int adc);
// The form's name as the documents say it ("ПУ-15а").
QString CardFormName(CardFormId id);

// A new form on the owner's connection and date; nullptr for a form this server does
// not print yet.
std::unique_ptr<TCardForm> MakeCardForm(CardFormId id, const DocumentContext& context, int deployment);

// The makers of the forms (one file each).
std::unique_ptr<TCardForm> MakeReportPU15(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU15a(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU15b(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU15v(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU15g(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU16(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU16a(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU16b(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU16v(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU17(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU17a(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU17b(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU17v(const DocumentContext& context, int deployment);
std::unique_ptr<TCardForm> MakeReportPU17g(const DocumentContext& context, int deployment);

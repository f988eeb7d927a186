#include "xlsheet/xlmanager.h"

#include "xlsheet/xlcells.h"
#include "xlsheet/xleditors.h"

int TXLCellClass::Code() const
{
    return TXLManager::ClassCode(name_);
}

const TXLCellClass* XLChartCellClass()
{
    static TXLCellClass cls("TXLCChart", nullptr);
    return &cls;
}

TXLManager& TXLManager::Instance()
{
    static TXLManager* manager = [] {
        auto* m = new TXLManager();
        // The order of the classes and of each class's editors and formats is part of
        // every stored sheet.
        const TXLCellClass* string = TXLCString::StaticClass();
        const TXLCellClass* strings = TXLCStrings::StaticClass();
        const TXLCellClass* integer = TXLCInteger::StaticClass();
        const TXLCellClass* dbl = TXLCDouble::StaticClass();
        const TXLCellClass* currency = TXLCCurrency::StaticClass();
        const TXLCellClass* datetime = TXLCDateTime::StaticClass();
        for (const TXLCellClass* cls : {string, strings, integer, dbl, currency, datetime, TXLCBoolean::StaticClass(),
                                        TXLCPicture::StaticClass(), TXLCUrl::StaticClass(), XLChartCellClass()})
            m->RegisterCellClass(cls);

        m->RegisterEditors({string}, {TXLPickEdit::StaticClass(), TXLMemo::StaticClass(), TXLMaskEdit::StaticClass()});
        m->RegisterEditors({strings}, {TXLMemo::StaticClass(), TXLPickEdit::StaticClass(), TXLComboBox::StaticClass()});
        m->RegisterEditors({integer, dbl, currency}, {TXLNumEdit::StaticClass()});
        m->RegisterEditors({datetime},
                           {TXLPickEdit::StaticClass(), TXLDateEdit::StaticClass(), TXLTimeEdit::StaticClass()});

        m->RegisterFormats(string, {QString()});
        m->RegisterFormats(integer, {QStringLiteral("0"), QStringLiteral("0|spin")});
        m->RegisterFormats(dbl, {QStringLiteral("0"), QStringLiteral("0|spin"), QStringLiteral("0.00"),
                                 QStringLiteral("0.00|spin"), QStringLiteral("#,##0"), QStringLiteral("#,##0|spin"),
                                 QStringLiteral("#,##0.00"), QStringLiteral("#,##0.00|spin"), QStringLiteral("0.##%"),
                                 QStringLiteral("0.##%|spin"), QStringLiteral("0.00%"), QStringLiteral("0.00%|spin")});
        m->RegisterFormats(currency, {QStringLiteral("$# ##0"), QStringLiteral("$# ##0|spin"),
                                      QStringLiteral("$# ##0.00"), QStringLiteral("$# ##0.00|spin")});
        m->RegisterFormats(datetime, {QStringLiteral("DD.MM.YYYY"), QStringLiteral("DD.MM.YY"), QStringLiteral("DD.MM"),
                                      QStringLiteral("MM.YY"), QStringLiteral("HH.MM.SS"), QStringLiteral("h:nn AM/PM"),
                                      QStringLiteral("h:nn:ss AM/PM"), QStringLiteral("h:nn"),
                                      QStringLiteral("h:nn:ss"), QStringLiteral("DD.MM.YYYY h:nn")});
        m->RegisterFormats(TXLCBoolean::StaticClass(), {QStringLiteral("True;False")});
        return m;
    }();
    return *manager;
}

int TXLManager::IndexOf(const TXLCellClass* cls) const
{
    for (size_t i = 0; i < classes_.size(); ++i)
        if (classes_[i] == cls)
            return int(i);
    return -1;
}

void TXLManager::RegisterCellClass(const TXLCellClass* cls)
{
    if (!cls || IndexOf(cls) >= 0)
        return;
    classes_.push_back(cls);
    editors_.emplace_back();
    formats_.emplace_back();
}

void TXLManager::RegisterEditors(std::initializer_list<const TXLCellClass*> cells,
                                 std::initializer_list<const TXLEditorClass*> editors)
{
    for (const TXLCellClass* cls : cells) {
        RegisterCellClass(cls);
        auto& list = editors_[size_t(IndexOf(cls))];
        for (const TXLEditorClass* editor : editors)
            if (std::find(list.begin(), list.end(), editor) == list.end())
                list.push_back(editor);
    }
}

void TXLManager::RegisterFormats(const TXLCellClass* cls, const QStringList& formats)
{
    RegisterCellClass(cls);
    formats_[size_t(IndexOf(cls))] += formats;
}

int TXLManager::EditorCount(const TXLCellClass* cls) const
{
    const int i = IndexOf(cls);
    return i < 0 ? 0 : int(editors_[size_t(i)].size());
}

const TXLEditorClass* TXLManager::EditorOf(const TXLCellClass* cls, int index) const
{
    const int i = IndexOf(cls);
    if (i < 0 || index < 0 || index >= int(editors_[size_t(i)].size()))
        return nullptr;
    return editors_[size_t(i)][size_t(index)];
}

const QStringList& TXLManager::FormatsOf(const TXLCellClass* cls) const
{
    static const QStringList none;
    const int i = IndexOf(cls);
    return i < 0 ? none : formats_[size_t(i)];
}

int TXLManager::FormatIndex(const TXLCellClass* cls, const QString& format) const
{
    const QStringList& formats = FormatsOf(cls);
    for (int i = 0; i < formats.size(); ++i)
        if (formats[i].compare(format, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TXLManager::ClassCode(const QString& className)
{
    int code = 0;
    for (QChar c : className)
        code += c.unicode() & 0xFF;
    return code;
}

const TXLCellClass* TXLManager::ClassByCode(int code) const
{
    for (const TXLCellClass* cls : classes_)
        if (cls->Code() == code)
            return cls;
    return nullptr;
}

const TXLCellClass* TXLManager::ClassByName(const QString& name) const
{
    for (const TXLCellClass* cls : classes_)
        if (cls->Name() == name)
            return cls;
    return nullptr;
}

void TXLManager::SetCellFactory(const QString& className, TXLCellFactory create)
{
    if (const TXLCellClass* cls = ClassByName(className))
        const_cast<TXLCellClass*>(cls)->SetFactory(create);
}

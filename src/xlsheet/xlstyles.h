#pragma once
// Styles: TXLProStyle keeps the twelve attributes in a table of its own and the class
// of the cells made under it; TXLBaseStyle is one of the two base styles of a sheet
// (client area, headers) whose attributes are the defaults of its sections; TXLStyle is a
// named style of a TXLStyler, a component whose styles sheets share.
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "xlsheet/xlpersistent.h"

class TXLSheet;
class TXLStyler;

class TXLProStyle : public TXLPersistent {
public:
    // Always-store; the first registered cell class (text) with its first known format.
    TXLProStyle();

    const TXLCellClass* GetCellClass() const override { return cellClass_; }
    // Stores the class and resets Editor to 0.
    void SetCellClass(const TXLCellClass* cls) override;
    using TXLPersistent::GetAttr;
    int32_t GetAttr(int id, bool& uniform) const override;
    // Stores into the table (an equal value only when always-store) and signals the group.
    void SetAttr(int id, int32_t value) override;
    void ReadData(QIODevice& stream) override;
    void WriteData(QIODevice& stream) const override;

    const std::array<int32_t, kXLAttrCount>& Attrs() const { return attrs_; }

protected:
    // Called after an attribute was stored, before the group is signalled.
    virtual void AttrStored(int /*id*/) { }

    std::array<int32_t, kXLAttrCount> attrs_{};
    const TXLCellClass* cellClass_ = nullptr;
};

class TXLBaseStyle : public TXLProStyle {
public:
    // The client base style (IsClient) or the header base style of Sheet, with their
    // initial alignment, frame, colours and font.
    TXLBaseStyle(TXLSheet* sheet, bool isClient);

    TXLSheet* Sheet() const { return sheet_; }
    bool IsClient() const { return isClient_; }
    TColor GetErrorColor() const { return errorColor_; }
    void SetErrorColor(TColor color);
    TColor GetLinesColor() const { return linesColor_; }
    void SetLinesColor(TColor color);

    // Marks the sheet modified; for groups other than colour, borders and frame every
    // cell of the style's sections takes the group over again.
    void Changed(TXLProp prop, int mask = 0) override;
    // Takes every group of Source; a base style keeps assigning every group itself.
    void Assign(TXLPersistent& source) override;
    void ReadData(QIODevice& stream) override;
    void WriteData(QIODevice& stream) const override;

protected:
    // Makes the value the default of the attribute's layer in the style's sections.
    void AttrStored(int id) override;

private:
    TXLSheet* sheet_;
    bool isClient_;
    TColor errorColor_ = clRed;
    TColor linesColor_;
};

class TXLStyle : public TXLProStyle {
public:
    // Styles are made by TXLStyler::AddStyle.
    ~TXLStyle() override;

    TXLStyler* Styler() const { return styler_; }
    const QString& GetAlias() const { return alias_; }
    // Raises EXLGridError "Стиль с именем <alias> уже существует!" when another style of
    // the styler has that name.
    void SetAlias(const QString& alias);

    // Marks the group, makes every cell based on this style take it over again and tells
    // the styler.
    void Changed(TXLProp prop, int mask = 0) override;
    void ReadData(QIODevice& stream) override;
    void WriteData(QIODevice& stream) const override;

private:
    friend class TXLStyler;
    explicit TXLStyle(TXLStyler* styler) : styler_(styler) { }
    TXLStyler* styler_;
    QString alias_;
};

class TXLStyler {
public:
    TXLStyler();
    TXLStyler(const TXLStyler&) = delete;
    TXLStyler& operator=(const TXLStyler&) = delete;
    // Detaches every sheet and frees the styles.
    ~TXLStyler();

    QString Name;  // the component name that a sheet's stored form refers to

    TXLStyle* AddStyle(const QString& alias = QString());
    // Frees a style: it leaves the styler and every cell based on it.
    void DeleteStyle(TXLStyle* style);
    int Count() const { return int(styles_.size()); }
    TXLStyle* Style(int index) const;
    int IndexOf(const TXLStyle* style) const;
    TXLStyle* FindStyle(const QString& alias) const;
    const std::vector<TXLSheet*>& Sheets() const { return sheets_; }

    bool Modified() const { return modified_; }
    void SetModified(bool modified);
    std::function<void(TXLStyler&)> OnChange;
    std::function<void(TXLStyler&)> OnModified;

    // The binary property "Styles": Integer count, then each style's object block without
    // a length. Reading replaces the styles and clears Modified.
    void WriteStyles(QIODevice& stream) const;
    void ReadStyles(QIODevice& stream);

private:
    friend class TXLSheet;
    friend class TXLStyle;
    void AttachSheet(TXLSheet* sheet);
    void DetachSheet(TXLSheet* sheet);
    void StyleChanged();
    void Forget(TXLStyle* style);

    std::vector<TXLStyle*> styles_;
    std::vector<TXLSheet*> sheets_;
    bool modified_ = false;
    bool destroying_ = false;
};

#pragma once
// Objects that a cell owns beside its value: the item list of a pick-list cell, the
// picture of a picture cell, the chart of a chart cell. A cell answers its object through
// GetAsObject and takes a copy of another through SetAsObject.
#include <QString>
#include <QStringList>

class TXLObject {
public:
    virtual ~TXLObject() = default;
    // Copies Source when it is of a kind this object can take; returns false otherwise.
    virtual bool Assign(const TXLObject& source) = 0;
};

// A list of text lines (the platform's string list).
class TXLStringList : public TXLObject {
public:
    QStringList Items;

    // Each line followed by CR LF.
    QString Text() const;
    // Splits at CR LF, CR or LF; a final line break opens no empty line.
    void SetText(const QString& text);
    int Count() const { return int(Items.size()); }
    bool Assign(const TXLObject& source) override;
};

#pragma once
// The process-wide cell manager: the registered cell classes, for each class its list of
// in-place editor classes and its list of known display formats. The stored sheet form
// refers to cell classes by their class code and to known formats by their index, and
// the Editor property of a cell is an index into its class's editor list, so the
// registrations below bind every stored sheet.
//
// The registry is filled once, on first use, and only read afterwards; sheets built at
// the same time by different threads share it without locking.
#include <QString>
#include <QStringList>
#include <atomic>
#include <initializer_list>
#include <vector>

class TXLCell;
class TXLEditor;

using TXLCellFactory = TXLCell* (*)();

// A cell class: its name (the class code is derived from it) and the function that makes
// a new, unplaced cell of it.
class TXLCellClass {
public:
    TXLCellClass(const char* name, TXLCellFactory create) : name_(QString::fromLatin1(name)), create_(create) { }
    TXLCellClass(const TXLCellClass&) = delete;
    TXLCellClass& operator=(const TXLCellClass&) = delete;

    const QString& Name() const { return name_; }
    // The sum of the byte values of the name's characters.
    int Code() const;
    // Nullptr while the class's code is not part of the program.
    TXLCellFactory Factory() const { return create_.load(std::memory_order_acquire); }
    void SetFactory(TXLCellFactory create) { create_.store(create, std::memory_order_release); }

private:
    QString name_;
    std::atomic<TXLCellFactory> create_;
};

// An in-place editor class: its name and the function that makes its model.
struct TXLEditorClass {
    const char* Name;
    TXLEditor* (*Create)();
};

class TXLManager {
public:
    // The registry, made and filled with the standard registrations on first use.
    static TXLManager& Instance();

    // Appends a cell class unless it is registered already.
    void RegisterCellClass(const TXLCellClass* cls);
    // Registers the cell classes when needed and appends each editor class to each cell
    // class's list unless it is already there.
    void RegisterEditors(std::initializer_list<const TXLCellClass*> cells,
                         std::initializer_list<const TXLEditorClass*> editors);
    // Appends known formats to a class's list.
    void RegisterFormats(const TXLCellClass* cls, const QStringList& formats);

    // Number of editors of a class (0 for an unregistered class).
    int EditorCount(const TXLCellClass* cls) const;
    // The editor class at Index of a class's list, nullptr when there is none.
    const TXLEditorClass* EditorOf(const TXLCellClass* cls, int index) const;
    // The known formats of a class (empty for an unregistered class).
    const QStringList& FormatsOf(const TXLCellClass* cls) const;
    // Position of Format among the known formats of a class, letter case ignored; -1.
    int FormatIndex(const TXLCellClass* cls, const QString& format) const;

    static int ClassCode(const QString& className);
    // The first registered class with that code; nullptr when none has it.
    const TXLCellClass* ClassByCode(int code) const;
    const TXLCellClass* ClassByName(const QString& name) const;
    const std::vector<const TXLCellClass*>& CellClasses() const { return classes_; }
    // The first registered cell class (the text cell).
    const TXLCellClass* DefaultCellClass() const { return classes_.empty() ? nullptr : classes_.front(); }

    // Gives a registered class the function that makes its cells (the chart cell's code
    // registers itself this way).
    void SetCellFactory(const QString& className, TXLCellFactory create);

private:
    TXLManager() = default;
    int IndexOf(const TXLCellClass* cls) const;

    std::vector<const TXLCellClass*> classes_;
    std::vector<std::vector<const TXLEditorClass*>> editors_;
    std::vector<QStringList> formats_;
};

// The chart cell class (its cells are made by the chart's code once it is linked in).
const TXLCellClass* XLChartCellClass();

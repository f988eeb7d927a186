#pragma once
// The weak and defective structures among the user's selection, each with the reasons
// of its weakness or defects in the column "Дефекты":
//   TDefBridgeListDataModule  "Ведомость дефектных мостов": railway bridges, their piers
//                             and spans
//   TDefCulvertListDataModule "Ведомость дефектных труб": culverts, one element row each
//   TDefZuvoListDataModule    "Перечень слабых и дефектных сооружений": every kind, one
//                             row per element of the material records
// Each build classifies the selection afresh (TDocWeakedModule) into the login's table
// of weak structures and lists the structures recorded there: a list never shows what
// an earlier classification of another selection left behind, and the table is
// declared again when the login has none.
#include "documents/lists/bridge_list.h"

class TDefBridgeListDataModule : public TBridgeListDataModule {
public:
    explicit TDefBridgeListDataModule(const DocumentContext& context);
    ~TDefBridgeListDataModule() override;

    QString GetTitle() const override;
    int GetColumnCount() const override { return 15; }
    // Column 10: the structure's reasons, as recorded.
    int WriteExtraColumns(int offset, int row, const Variant& hIZuvo, int iZuvo) override;
    void FinishStructureRows(int firstRow, int lastRow) override;
    void OpenQueries() override;

protected:
    ListTemplate SheetTemplate() const override;
    QStringList ListSql() const override;
    // Classifies the structures left in the selection into the login's table.
    void ClassifySelection();
    // The structures of the kind's own table only (none for every kind).
    virtual const char* ListedTable() const { return nullptr; }
};

class TDefCulvertListDataModule : public TDefBridgeListDataModule {
public:
    using TDefBridgeListDataModule::TDefBridgeListDataModule;

    QString GetTitle() const override;
    int GetColumnCount() const override { return 14; }
    // Keeps the structures whose kind code is 110 to 160 (the culverts).
    void RemoveForeignStructures() override;
    // One row "сооружение" with the culvert's metal weight and concrete volume.
    int WriteElementRows(int offset, int row, const Variant& hIZuvo, int iZuvo) override;

protected:
    ListTemplate SheetTemplate() const override;
    QStringList SupportSql() const override;
    QStringList SpanSql() const override;
    const char* ListedTable() const override { return "IPI0.I_TRUBA"; }
};

class TDefZuvoListDataModule : public TDefCulvertListDataModule {
public:
    using TDefCulvertListDataModule::TDefCulvertListDataModule;

    QString GetTitle() const override;
    void RemoveForeignStructures() override { }
    // One row per element of the structure's material records: its name (with its
    // number, but for the stairs), its metal weight and concrete volume.
    int WriteElementRows(int offset, int row, const Variant& hIZuvo, int iZuvo) override;

protected:
    ListTemplate SheetTemplate() const override;
    QStringList SupportSql() const override;
    const char* ListedTable() const override { return nullptr; }
};

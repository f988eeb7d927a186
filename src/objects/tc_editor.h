#pragma once
// The server side of the client's editor of the work norms (TDataModuleTCEditor): 21
// named providers over the works, their elementary works in the basic and the TNV norms,
// technological cards, materials, machines, workplaces and labour groups, for the
// client's remote-data calls (rows, parameters, changes written back). A session has at
// most one: InitTCDatamodules makes it (after ending the one before), and
// DisposeTCDatamodules ends it; its providers are registered with the session while it
// lives.
//
// Changes written through its providers need the editing status of the users module
// (20 and up), checked by the provider itself as well as by the call; a provider writes
// only to the table its own query reads, and runs no client's text.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TableDataSession;
class TDataSetProvider;

class TDataModuleTCEditor {
public:
    explicit TDataModuleTCEditor(TableDataSession& session);
    // Unregisters the providers.
    ~TDataModuleTCEditor();
    TDataModuleTCEditor(const TDataModuleTCEditor&) = delete;
    TDataModuleTCEditor& operator=(const TDataModuleTCEditor&) = delete;

    QStringList providerNames() const;

    // The status a user needs to change the norms.
    static constexpr int kEditorStatus = 20;

private:
    void add(const QString& providerName, const QString& sql, const QStringList& integerParams = {},
             const QStringList& textParams = {});

    TableDataSession& session_;
    std::vector<std::unique_ptr<TDataSetProvider>> providers_;
};

// The slot of a session's editor module (a module of the session).
struct TCEditorSlot {
    TCEditorSlot() = default;
    // Made from the session on first use, empty.
    template <class Session> explicit TCEditorSlot(Session&) { }
    std::unique_ptr<TDataModuleTCEditor> module;
};

#pragma once
// `Providers`: a server object's providers by name (names compare ignoring case).
// It holds the dynamic providers that clients request (owned, with their datasets),
// the providers of the object's own components and per-object modules (not owned),
// and the table modules that tree and history operations register under a name
// (owned). Clients reach every exported provider of the list by its name.
#include "core/data/provider.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A module registered under a name (the generic table module): released by
// FreeProvider; its provider, when it has one, answers the provider calls.
class ProviderModule {
public:
    virtual ~ProviderModule() = default;
    virtual TDataSetProvider* provider() { return nullptr; }
};

class ProviderRegistry {
public:
    enum class Kind {
        Dynamic,    // made on a client's request; owned
        Module,     // a table module; owned
        Component,  // a provider of the object or of a per-object module; not owned
    };

    ProviderRegistry();
    ~ProviderRegistry();
    ProviderRegistry(const ProviderRegistry&) = delete;
    ProviderRegistry& operator=(const ProviderRegistry&) = delete;

    // FindProviderByName: the index of the name, -1 when absent.
    int indexOf(const QString& name) const;
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    int count() const { return int(entries_.size()); }
    Kind kindAt(int index) const { return entries_[size_t(index)].kind; }
    QString nameAt(int index) const { return entries_[size_t(index)].name; }

    // The provider of that name (a module's provider for a module), nullptr when none.
    TDataSetProvider* find(const QString& name) const;
    // The framework's provider lookup: raises EProviderError when the name is not
    // registered or not exported.
    TDataSetProvider& provider(const QString& name) const;
    ProviderModule* module(const QString& name) const;

    // Registers a dynamic provider under its name (which must be free).
    TDataSetProvider& addDynamic(std::unique_ptr<TDataSetProvider> p);
    void addComponent(TDataSetProvider& p);
    void addModule(const QString& name, std::unique_ptr<ProviderModule> m);
    // Forgets a component provider (its owner is going away).
    void removeComponent(const QString& name);

    // FreeProvider: frees a dynamic provider with its dataset, or a table module, and
    // removes its entry. Components are not the client's to free: they stay. Returns
    // whether an entry was freed.
    bool release(const QString& name);

    // The names of the exported providers, in registration order.
    QStringList exportedNames() const;

    // A free name: prefix followed by a random number 0..99999, drawn again while taken.
    QString randomName(const QString& prefix) const;

private:
    struct Entry {
        QString name;
        Kind kind;
        TDataSetProvider* provider = nullptr;
        std::unique_ptr<TDataSetProvider> owned;
        std::unique_ptr<ProviderModule> module;
    };
    void checkFree(const QString& name) const;
    std::vector<Entry> entries_;
};

#include "core/data/provider_registry.h"

#include "core/texts.h"
#include "platform/db/dataset.h"

#include <QRandomGenerator>

ProviderRegistry::ProviderRegistry() = default;

ProviderRegistry::~ProviderRegistry()
{
    // Providers go before the modules whose datasets they may serve.
    for (Entry& e : entries_)
        e.owned.reset();
    entries_.clear();
}

int ProviderRegistry::indexOf(const QString& name) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TDataSetProvider* ProviderRegistry::find(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        return nullptr;
    const Entry& e = entries_[size_t(i)];
    if (e.kind == Kind::Module)
        return e.module ? e.module->provider() : nullptr;
    return e.provider;
}

TDataSetProvider& ProviderRegistry::provider(const QString& name) const
{
    TDataSetProvider* p = find(name);
    if (!p || !p->exported())
        throw EProviderError(textOf(CoreText::ProviderNotExported).arg(name));
    return *p;
}

ProviderModule* ProviderRegistry::module(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : entries_[size_t(i)].module.get();
}

void ProviderRegistry::checkFree(const QString& name) const
{
    if (name.isEmpty())
        throw EProviderError(textOf(CoreText::ProviderNameMissing));
    if (contains(name))
        throw EProviderError(textOf(CoreText::ProviderNameTaken).arg(name));
}

TDataSetProvider& ProviderRegistry::addDynamic(std::unique_ptr<TDataSetProvider> p)
{
    checkFree(p->name());
    Entry e;
    e.name = p->name();
    e.kind = Kind::Dynamic;
    e.provider = p.get();
    e.owned = std::move(p);
    entries_.push_back(std::move(e));
    return *entries_.back().provider;
}

void ProviderRegistry::addComponent(TDataSetProvider& p)
{
    checkFree(p.name());
    Entry e;
    e.name = p.name();
    e.kind = Kind::Component;
    e.provider = &p;
    entries_.push_back(std::move(e));
}

void ProviderRegistry::addModule(const QString& name, std::unique_ptr<ProviderModule> m)
{
    checkFree(name);
    Entry e;
    e.name = name;
    e.kind = Kind::Module;
    e.module = std::move(m);
    entries_.push_back(std::move(e));
}

void ProviderRegistry::removeComponent(const QString& name)
{
    const int i = indexOf(name);
    if (i >= 0 && entries_[size_t(i)].kind == Kind::Component)
        entries_.erase(entries_.begin() + i);
}

bool ProviderRegistry::release(const QString& name)
{
    if (name.isEmpty())
        return false;
    const int i = indexOf(name);
    if (i < 0)
        return false;
    Entry& e = entries_[size_t(i)];
    if (e.kind == Kind::Component)
        return false;
    if (e.owned && e.owned->dataSet())
        e.owned->dataSet()->close();
    // Take the entry out first: a module's destructor may look at the list.
    Entry taken = std::move(e);
    entries_.erase(entries_.begin() + i);
    taken.owned.reset();
    taken.module.reset();
    return true;
}

QStringList ProviderRegistry::exportedNames() const
{
    QStringList out;
    for (const Entry& e : entries_) {
        const TDataSetProvider* p = e.kind == Kind::Module ? (e.module ? e.module->provider() : nullptr) : e.provider;
        if (p && p->exported())
            out << e.name;
    }
    return out;
}

QString ProviderRegistry::randomName(const QString& prefix) const
{
    // 100,000 names per prefix: past a few hundred draws the list is nearly full, so
    // the free numbers are searched in order instead of drawing for ever.
    for (int attempt = 0; attempt < 500; ++attempt) {
        const QString name = prefix + QString::number(QRandomGenerator::global()->bounded(100000));
        if (!contains(name))
            return name;
    }
    for (int n = 0; n < 100000; ++n) {
        const QString name = prefix + QString::number(n);
        if (!contains(name))
            return name;
    }
    throw EProviderError(textOf(CoreText::NoFreeProviderName));
}

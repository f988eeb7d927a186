#pragma once
// Results of a pure function of an SQL text, kept by the process: the ones used last,
// at most a given number, shared by every thread under a lock.
#include <QHash>
#include <QString>

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

template <class Value> class TextMemo {
public:
    explicit TextMemo(size_t capacity) : capacity_(capacity) { }

    std::optional<Value> find(const QString& text)
    {
        std::lock_guard g(mutex_);
        auto it = index_.find(text);
        if (it == index_.end())
            return std::nullopt;
        order_.splice(order_.begin(), order_, it.value());
        return it.value()->second;
    }

    void keep(const QString& text, Value v)
    {
        std::lock_guard g(mutex_);
        if (capacity_ == 0 || index_.contains(text))
            return;
        order_.emplace_front(text, std::move(v));
        index_.insert(text, order_.begin());
        trim();
    }

    void setCapacity(size_t n)
    {
        std::lock_guard g(mutex_);
        capacity_ = n;
        trim();
    }

    size_t size() const
    {
        std::lock_guard g(mutex_);
        return size_t(index_.size());
    }

private:
    void trim()
    {
        while (size_t(index_.size()) > capacity_) {
            index_.remove(order_.back().first);
            order_.pop_back();
        }
    }

    mutable std::mutex mutex_;
    size_t capacity_;
    std::list<std::pair<QString, Value>> order_;
    QHash<QString, typename std::list<std::pair<QString, Value>>::iterator> index_;
};

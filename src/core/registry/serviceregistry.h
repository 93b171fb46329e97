#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kelvadon {

// Lazily created singletons looked up by type. A factory runs on the first
// lookup of its type; the instance then lives until reset() (the
// application calls it before the event loop's objects go away), and
// instances are destroyed in the reverse order of their creation, so a
// service never outlives one it was built from.
//
// Used from the UI thread only.
class ServiceRegistry {
public:
    class MissingService : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };

    static ServiceRegistry &instance();

    ServiceRegistry() = default;
    ~ServiceRegistry() { reset(); }
    ServiceRegistry(const ServiceRegistry &) = delete;
    ServiceRegistry &operator=(const ServiceRegistry &) = delete;

    template<typename T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> factory)
    {
        m_entries[std::type_index(typeid(T))] = Entry{[f = std::move(factory)]() -> std::shared_ptr<void> {
            return std::shared_ptr<void>(f());
        }, nullptr};
    }

    // `Interface` yields the very instance registered as `Impl`.
    template<typename Interface, typename Impl>
    void registerAlias()
    {
        registerLazySingleton<Interface>([this] {
            std::shared_ptr<Impl> impl = shared<Impl>();
            return std::shared_ptr<Interface>(impl, static_cast<Interface *>(impl.get()));
        });
    }

    template<typename T>
    T &get()
    {
        return *shared<T>();
    }

    template<typename T>
    bool isRegistered() const
    {
        return m_entries.count(std::type_index(typeid(T))) != 0;
    }

    template<typename T>
    bool isCreated() const
    {
        auto it = m_entries.find(std::type_index(typeid(T)));
        return it != m_entries.end() && it->second.instance;
    }

    // Destroys every instance, newest first, and forgets the registrations.
    void reset()
    {
        while (!m_creationOrder.empty()) {
            auto it = m_entries.find(m_creationOrder.back());
            m_creationOrder.pop_back();
            if (it != m_entries.end())
                it->second.instance.reset();
        }
        m_entries.clear();
    }

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
    };

    template<typename T>
    std::shared_ptr<T> shared()
    {
        const std::type_index key(typeid(T));
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            throw MissingService(std::string("No service registered for ") + typeid(T).name());
        if (!it->second.instance) {
            // The factory may look up other services, which can rehash the
            // map: do not hold the iterator across the call.
            auto created = it->second.factory();
            m_entries[key].instance = created;
            m_creationOrder.push_back(key);
            return std::static_pointer_cast<T>(created);
        }
        return std::static_pointer_cast<T>(it->second.instance);
    }

    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_creationOrder;
};

} // namespace kelvadon

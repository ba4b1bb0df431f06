#pragma once

#include <QWidget>

#include <typeinfo>

namespace platform {

// A top-level window class with one shared instance, reached through
// shared<T>(): the live instance, or a new one (layout and controls in the
// constructor, then Event_Open) when none is live. Closing ends the instance:
// Event_Close runs while the registry still returns it, then it leaves the
// registry and is deleted; the next shared<T>() makes a fresh one.
class SharedWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SharedWindow(QWidget* parent = nullptr);
    ~SharedWindow() override;

    bool isClosing() const { return m_closing; }

protected:
    virtual void Event_Open() {}
    virtual void Event_Close() {}
    void closeEvent(QCloseEvent* event) override;

private:
    template <class T> friend T* shared();
    void open(const char* key);

    const char* m_key = nullptr;
    bool m_closing = false;
};

namespace registry {
QWidget* find(const char* key);
void add(const char* key, QWidget* window);
void remove(const char* key, QWidget* window);
// Closes and forgets every live shared window (at shut-down).
void closeAll();
} // namespace registry

template <class T> T* findShared() { return static_cast<T*>(registry::find(typeid(T).name())); }

template <class T> T* shared()
{
    if (T* live = findShared<T>())
        return live;
    auto* window = new T;
    window->open(typeid(T).name());
    return window;
}

// Closes the live instance, if any; never creates one.
template <class T> void closeShared()
{
    if (T* live = findShared<T>())
        live->close();
}

} // namespace platform

#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace kv::ui {
class TPageControl;
}

// One window of the open-window list: its class, the window, the page index of its tab
// when the entry was made or re-bound, its image and the tab page hosting it.
struct TFormInfoItem {
    QString FormClass;
    QPointer<QWidget> FormInstance;
    int Tag = -1;
    int ImageIndex = -1;
    QString Caption;
    QPointer<QWidget> Data; // the tab page; null when the window has none
};

// The open-window list. Entries are never removed or reordered during a run; an
// entry's index is stored in its tab page's "Tag" property.
class TFormList {
public:
    int AddNew() { return AddNew({}, nullptr, -1, -1, {}); }
    int AddNew(const QString& formClass, QWidget* instance, int tag, int imageIndex, const QString& caption,
               QWidget* data = nullptr);
    int count() const { return int(m_items.size()); }
    TFormInfoItem& operator[](int index) { return m_items[index]; }
    const TFormInfoItem& operator[](int index) const { return m_items[index]; }
    // The first entry of that window; -1 when none.
    int FindByInstance(const QWidget* instance) const;
    // Asks the window of the entry to close.
    void Close(int index);

private:
    QList<TFormInfoItem> m_items;
};

// Hosts content windows as tabs of the main window's page control: made on first use,
// one window and one tab per kind however often it is opened; closing the window hides
// its tab, opening it again shows the same tab and window. Without grouping the windows
// are ordinary top-level windows. The hoster owns the windows it made.
class TFormHosterHelper : public QObject {
    Q_OBJECT
public:
    TFormHosterHelper(kv::ui::TPageControl* pageControl, bool groupForms, QObject* parent = nullptr);
    ~TFormHosterHelper() override;

    // The main window's hoster while there is one; openers reach it through AddForm below.
    static TFormHosterHelper* current();
    static void setCurrent(TFormHosterHelper* hoster);

    bool GroupForms() const { return m_groupForms; }
    kv::ui::TPageControl* PageControl() const { return m_pageControl; }
    TFormList& FormsList() { return m_forms; }
    QWidget* TempTabSheet() const { return m_tempTabSheet; }

    // Makes the window with `create` when `instance` is null, hosts it (grouping on) and
    // shows and activates its tab when `visible`, or only hides the tab when not. An
    // empty caption takes the window's own title. True when `instance` holds a window
    // afterwards. A window whose making throws leaves no tab behind.
    bool AddForm(const QString& formClass, QPointer<QWidget>& instance,
                 const std::function<QWidget*()>& create, int imageIndex, const QString& caption,
                 bool visible = true);
    template <typename T>
    bool AddForm(
        QPointer<T>& instance, int imageIndex, const QString& caption, bool visible = true,
        const std::function<T*()>& create = [] { return new T; }) {
        QPointer<QWidget> w = instance.data();
        const bool ok = AddForm(
            QString::fromLatin1(T::staticMetaObject.className()), w,
            [&create]() -> QWidget* { return create(); }, imageIndex, caption, visible);
        instance = static_cast<T*>(w.data());
        return ok;
    }

    // Asks the window of entry `index` to close (which hides its tab).
    void Close(int index);
    // A new tab page, last, with that caption and image; null without a page control.
    QWidget* NewTabSheet(int imageIndex, const QString& caption);
    // Every window made or hosted here, except those already gone.
    QList<QWidget*> Windows() const;
    // Deletes every window made or hosted here; their tabs hide and their openers make
    // them afresh. Used when the company they show goes away.
    void DestroyWindows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void host(QWidget* window, QWidget* page);

    kv::ui::TPageControl* m_pageControl;
    bool m_groupForms;
    TFormList m_forms;
    QPointer<QWidget> m_tempTabSheet;
    QList<QPointer<QWidget>> m_owned;
    bool m_adding = false;
};

// The one entry of every opener: forwards to the main window's hoster; false when there
// is no main window.
template <typename T>
bool AddForm(
    QPointer<T>& instance, int imageIndex, const QString& caption, bool visible = true,
    const std::function<T*()>& create = [] { return new T; }) {
    TFormHosterHelper* hoster = TFormHosterHelper::current();
    return hoster && hoster->AddForm(instance, imageIndex, caption, visible, create);
}

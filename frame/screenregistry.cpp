#include "frame/screenregistry.h"

#include "datastore/Global_DB_Handling.h"
#include "frame/screenregistrystate.h"
#include "platform/data/recordsource.h"
#include "services/Global_Libraries.h"

#include <QPointer>

#include <map>
#include <set>

namespace frame {

namespace {

struct Registry {
    // Every screen registers when the program starts, before any of them
    // opens a record source, so the first registration gives the screens'
    // record sources the data store's database: one bound to
    // DB_Database_Name works on DB_Database.
    Registry() {
        data::setDatabaseLocator([](const QString& path) -> db::Database* {
            if (!DB_Database || DB_Database_Name.isEmpty() || path != DB_Database_Name)
                return nullptr;
            return DB_Database;
        });
    }

    std::set<QString> names;
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
};

Registry& reg() {
    static Registry r;
    return r;
}

} // namespace

std::set<QString>& registry::names() {
    return reg().names;
}

void registry::notifyListeners() {
    // A listener may remove itself (or another) while being told.
    const auto listeners = reg().listeners;
    for (const auto& [id, listener] : listeners)
        if (reg().listeners.count(id))
            listener();
}

void registerScreen(const QString& name, ui::ScreenFactory factory) {
    ui::registerScreen(name, std::move(factory));
    if (reg().names.insert(name).second)
        registry::notifyListeners();
}

bool isScreenRegistered(const QString& name) {
    return reg().names.count(name) > 0;
}

QStringList registeredScreens() {
    QStringList out;
    for (const QString& n : reg().names)
        out << n;
    return out;
}

int addRegistryListener(std::function<void()> listener) {
    const int id = reg().nextListener++;
    reg().listeners.emplace(id, std::move(listener));
    return id;
}

void removeRegistryListener(int id) {
    reg().listeners.erase(id);
}

ui::Screen* loadScreen(const QString& name) {
    if (!frame::isScreenRegistered(name))
        return nullptr;
    QPointer<ui::Screen> screen = ui::screenNamed(name);
    if (!screen)
        return nullptr;
    screen->load();
    if (!screen || !screen->isLoaded())
        return nullptr;
    return screen;
}

bool openScreen(ui::Screen* from, const QString& name) {
    if (!frame::isScreenRegistered(name))
        return false;
    ui::Screen* screen = ui::screenNamed(name);
    if (!screen)
        return false;
    Glob_Change_Form(from, screen, false);
    return true;
}

} // namespace frame

// Which screens the program has: every screen that the main menu (or any
// other screen) may open by name registers a factory here. The main menu
// offers a command only while the screen behind it is registered, so a new
// screen switches its own command on by registering, and the menu never
// needs to know its class.
//
// Registering, from the screen's own source file:
//
//     BREVALTO_REGISTER_SCREEN(frm_Family);        // default constructor
//
// or at run time:
//
//     frame::registerScreen("frm_Family", [] { return new frm_Family(); });
//
// Opening, from any screen:
//
//     frame::openScreen(this, "frm_Family");              // Glob_Change_Form
//     ui::Screen* s = frame::loadScreen("frm_DBControl");  // loaded, to preset
//
// The factory is also registered with the screen framework
// (ui::registerScreen), so Glob_Change_Form and ui::screenNamed find the
// screen by name.
//
// The first registration, when the program starts, also points the screens'
// record sources at the data store's open database
// (data::setDatabaseLocator), so that no screen has to.
#pragma once

#include "platform/ui/screen.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace frame {

// Registers the factory under the screen's name (the first factory of a name
// stays) and tells the listeners.
void registerScreen(const QString& name, ui::ScreenFactory factory);
bool isScreenRegistered(const QString& name);
QStringList registeredScreens();

// Called after every change of the registry; returns an id for
// removeRegistryListener.
int addRegistryListener(std::function<void()> listener);
void removeRegistryListener(int id);

// The loaded screen of that name, else a new one from its factory, loaded
// (Form_Load has run); nullptr when the screen is not registered or its load
// unloaded it again.
ui::Screen* loadScreen(const QString& name);
// Glob_Change_Form(from, the screen of that name, false); false, doing
// nothing, when the screen is not registered.
bool openScreen(ui::Screen* from, const QString& name);

// Registers at program start; used by BREVALTO_REGISTER_SCREEN.
struct ScreenRegistrar {
    ScreenRegistrar(const char* name, ui::ScreenFactory factory) {
        ::frame::registerScreen(QString::fromLatin1(name), std::move(factory));
    }
};

} // namespace frame

// Registers the screen class Class under its own name when the program
// starts. The executable links the subsystem libraries whole, so the
// registration runs even when nothing else names the class.
#define BREVALTO_REGISTER_SCREEN(Class)                                                            \
    static const ::frame::ScreenRegistrar brevalto_screen_registrar_##Class(                       \
        #Class, []() -> ::ui::Screen* { return new Class(); })

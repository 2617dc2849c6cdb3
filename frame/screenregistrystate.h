// What the screen registry (screenregistry.h) keeps: the names registered
// and the listeners told of each change. Apart from the registry's own
// interface so that what only tests do with it, taking a screen off again
// (frame/testing), is built into the tests alone.
#pragma once

#include <QString>

#include <set>

namespace frame::registry {

// The registered screens' names.
std::set<QString>& names();
// Tells every listener that the registry changed.
void notifyListeners();

} // namespace frame::registry

// GNUstep's NSMenu declares -addItemWithTitle:action:keyEquivalent: to
// return id<NSMenuItem>; Apple's returns NSMenuItem *. GNUstep's
// declaration is read under another name, so that the one in
// gnustep_bridge.h, Apple's, is the only one with this selector.
#pragma once
#define addItemWithTitle kgGNUstepAddItemWithTitle
#include_next <AppKit/NSMenu.h>
#undef addItemWithTitle

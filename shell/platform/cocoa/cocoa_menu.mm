// The macOS menu bar: the application, File, Edit, View, Window and Help
// menus with the Mac's usual key equivalents and German titles, and the
// delegate's menu commands. The edit items go to the first responder (the
// web view); "Neues Rezept", "Drucken…" and "Info" are page commands
// (page_command.hpp), which go to the application's own document only, as
// a DOM event dispatched from the shell's content world. Built with ARC.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <string>

#include "cocoa_window.hpp"
#include "page_command.hpp"
#include "platform.hpp"

using kellenglanz::platform::cocoa::ns;

@implementation KGAppDelegate (MenuCommands)

// The standard panel with the application icon (the emblem), name, version
// and the association that makes the program, also when not started from
// the bundle, whose Info.plist would otherwise supply them.
- (void)showAbout:(id)sender {
  NSString* copyright = [@"© " stringByAppendingString:ns(self.setup->maker)];
  [NSApp orderFrontStandardAboutPanelWithOptions:@{
    NSAboutPanelOptionApplicationName : ns(self.setup->productName),
    NSAboutPanelOptionApplicationVersion : ns(self.setup->version),
    @"Copyright" : copyright,
  }];
}

// A menu command for the page (page_command.hpp), dispatched from the
// shell's content world into the application's document.
- (void)sendPageCommand:(kellenglanz::page_command::Command)command {
  WKWebView* view = self.webView;
  if (!view) return;
  const char* url = view.URL.absoluteString.UTF8String;
  const auto script = kellenglanz::page_command::script(command, url ? url : "", self.setup->appOrigin);
  if (!script) return;
  [view evaluateJavaScript:ns(*script)
                   inFrame:nil
            inContentWorld:[WKContentWorld worldWithName:ns(self.setup->scriptWorld)]
         completionHandler:nil];
}

- (void)newRecipe:(id)sender {
  [self sendPageCommand:kellenglanz::page_command::Command::NewRecipe];
}

- (void)printPage:(id)sender {
  [self sendPageCommand:kellenglanz::page_command::Command::Print];
}

- (void)showInfo:(id)sender {
  [self sendPageCommand:kellenglanz::page_command::Command::Info];
}

@end

namespace kellenglanz::platform::cocoa {
namespace {

NSMenuItem* addItem(NSMenu* menu, NSString* title, SEL action, NSString* key,
                    NSEventModifierFlags modifiers = NSEventModifierFlagCommand) {
  NSMenuItem* item = [menu addItemWithTitle:title action:action keyEquivalent:key];
  item.keyEquivalentModifierMask = modifiers;
  return item;
}

NSMenu* addMenu(NSMenu* bar, NSString* title) {
  NSMenuItem* holder = [bar addItemWithTitle:title action:nil keyEquivalent:@""];
  NSMenu* menu = [[NSMenu alloc] initWithTitle:title];
  holder.submenu = menu;
  return menu;
}

}  // namespace

NSMenu* buildMainMenu(const AppSetup& setup, KGAppDelegate* delegate) {
  NSString* name = ns(setup.productName);
  NSMenu* bar = [[NSMenu alloc] initWithTitle:@"MainMenu"];

  NSMenu* app = addMenu(bar, name);
  addItem(app, [@"Über " stringByAppendingString:name], @selector(showAbout:), @"").target = delegate;
  [app addItem:[NSMenuItem separatorItem]];
  NSMenu* services = [[NSMenu alloc] initWithTitle:@"Dienste"];
  [app addItemWithTitle:@"Dienste" action:nil keyEquivalent:@""].submenu = services;
  NSApp.servicesMenu = services;
  [app addItem:[NSMenuItem separatorItem]];
  addItem(app, [name stringByAppendingString:@" ausblenden"], @selector(hide:), @"h");
  addItem(app, @"Andere ausblenden", @selector(hideOtherApplications:), @"h",
          NSEventModifierFlagCommand | NSEventModifierFlagOption);
  [app addItem:[NSMenuItem separatorItem]];
  addItem(app, [name stringByAppendingString:@" beenden"], @selector(terminate:), @"q");

  NSMenu* file = addMenu(bar, @"Ablage");
  addItem(file, @"Neues Rezept", @selector(newRecipe:), @"n").target = delegate;
  addItem(file, @"Drucken…", @selector(printPage:), @"p").target = delegate;
  [file addItem:[NSMenuItem separatorItem]];
  addItem(file, @"Fenster schließen", @selector(performClose:), @"w");

  NSMenu* edit = addMenu(bar, @"Bearbeiten");
  addItem(edit, @"Widerrufen", @selector(undo:), @"z");
  addItem(edit, @"Wiederholen", @selector(redo:), @"z", NSEventModifierFlagCommand | NSEventModifierFlagShift);
  [edit addItem:[NSMenuItem separatorItem]];
  addItem(edit, @"Ausschneiden", @selector(cut:), @"x");
  addItem(edit, @"Kopieren", @selector(copy:), @"c");
  addItem(edit, @"Einsetzen", @selector(paste:), @"v");
  addItem(edit, @"Alles auswählen", @selector(selectAll:), @"a");

  NSMenu* view = addMenu(bar, @"Darstellung");
  addItem(view, @"Vollbildmodus aktivieren", @selector(toggleFullScreen:), @"f",
          NSEventModifierFlagCommand | NSEventModifierFlagControl);

  NSMenu* window = addMenu(bar, @"Fenster");
  addItem(window, @"Im Dock ablegen", @selector(performMiniaturize:), @"m");
  addItem(window, @"Zoomen", @selector(performZoom:), @"");
  [window addItem:[NSMenuItem separatorItem]];
  addItem(window, @"Fenster schließen", @selector(performClose:), @"");
  NSApp.windowsMenu = window;

  NSMenu* help = addMenu(bar, @"Hilfe");
  addItem(help, @"Info", @selector(showInfo:), @"").target = delegate;
  NSApp.helpMenu = help;
  return bar;
}

}  // namespace kellenglanz::platform::cocoa

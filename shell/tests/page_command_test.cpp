// The menu's commands to the page: the event each dispatches, and only in
// the application's own documents.
#include <gtest/gtest.h>

#include "page_command.hpp"

namespace kellenglanz::page_command {
namespace {

constexpr std::string_view kApp = "kellenglanz://app";

TEST(PageCommand, DispatchesItsEventInTheApplicationsDocumentsOnly) {
  struct Case {
    Command command;
    const char* url;
    std::optional<std::string> script;
  };
  const Case cases[] = {
      {Command::NewRecipe, "kellenglanz://app/", "window.dispatchEvent(new Event(\"kellenglanz:new-recipe\"));"},
      {Command::Print, "kellenglanz://app/recipes/7?x=1#top", "window.dispatchEvent(new Event(\"kellenglanz:print\"));"},
      {Command::Info, "kellenglanz://app/plan", "window.dispatchEvent(new Event(\"kellenglanz:info\"));"},
      {Command::NewRecipe, "https://example.org/", std::nullopt},
      {Command::Print, "kellenglanz://application/", std::nullopt},
      {Command::Info, "kellenglanz://app.evil/", std::nullopt},
      {Command::Info, "", std::nullopt},
      {Command::Info, "about:blank", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(script(c.command, c.url, kApp), c.script) << c.url;
  EXPECT_EQ(script(Command::Info, "kellenglanz://app/", ""), std::nullopt);
}

}  // namespace
}  // namespace kellenglanz::page_command

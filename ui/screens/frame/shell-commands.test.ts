// The menu's events reach the frame only when the shell dispatches them
// under the names the frame listens for: the shell's constants (read from its
// header) and the interface's must be the same set.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { expect, it } from "vitest";
import { SHELL_COMMANDS } from "./shell-commands";

const HEADER = resolve(import.meta.dirname, "../../../shell/core/page_channels.hpp");

/** The shell's `k<Name>Event` constants, keyed like SHELL_COMMANDS (`newRecipe`). */
function shellEvents(header: string): Record<string, string> {
  const events: Record<string, string> = {};
  for (const [, name = "", value = ""] of header.matchAll(/constexpr std::string_view k(\w+)Event = "([^"]*)";/g)) {
    events[name.charAt(0).toLowerCase() + name.slice(1)] = value;
  }
  return events;
}

it("listens for exactly the events the shell's menu dispatches", () => {
  const events = shellEvents(readFileSync(HEADER, "utf8"));
  expect(Object.keys(events)).not.toHaveLength(0);
  expect(events).toEqual(SHELL_COMMANDS);
});

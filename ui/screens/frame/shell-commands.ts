/**
 * The desktop shell's menu commands arrive as events of these names on the
 * window, dispatched by the shell's own script. The shell's names are in
 * shell/core/page_channels.hpp; shell-commands.test.ts checks that both agree.
 */
export const SHELL_COMMANDS = {
  newRecipe: "kellenglanz:new-recipe",
  print: "kellenglanz:print",
  info: "kellenglanz:info",
} as const;

/*
 * Checks how a command line becomes options, or an error text. Each call to parseOptions returns a
 * fresh result holding both, and an empty error means the options may be used. The first test
 * covers defaults, both ways of writing a value and repeated flags; the second covers refused
 * input and the exceptions beside it.
 */
#include <gtest/gtest.h>

#include "common/options.hpp"

TEST(Options, DefaultsAndFlags) {
  // With --data alone the parse succeeds, so the values below are the defaults.
  auto p = kg::parseOptions({"--data", "/tmp/x"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.port, 54321);
  EXPECT_EQ(p.options.host, "127.0.0.1");
  EXPECT_EQ(p.options.tokenLifetime, 3600);
  EXPECT_EQ(p.options.recoveryCodeLifetime, 3600);
  EXPECT_EQ(p.options.maxRows, 50000);
  EXPECT_EQ(p.options.delayMs, 0);
  EXPECT_EQ(p.options.publishableKey, "sb_publishable_kellenglanz_local_development_1");
  EXPECT_FALSE(p.options.confirmSignups);

  // Values may follow as the next argument or after "=", mixed freely on one line, while --reset
  // and --confirm-signups stand without a value.
  p = kg::parseOptions({"--data=/d", "--port", "5", "--reset", "--token-lifetime=2", "--confirm-signups",
                        "--database", "postgresql:///x", "--publishable-key", "k", "--project-dir", "/p", "--recovery-code-lifetime=7",
                        "--max-rows", "7", "--delay-ms", "50"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.delayMs, 50);
  EXPECT_EQ(p.options.recoveryCodeLifetime, 7);
  EXPECT_EQ(p.options.maxRows, 7);
  EXPECT_EQ(p.options.dataDir, "/d");
  EXPECT_EQ(p.options.port, 5);
  EXPECT_TRUE(p.options.reset);
  EXPECT_EQ(p.options.tokenLifetime, 2);
  EXPECT_TRUE(p.options.confirmSignups);
  EXPECT_EQ(p.options.databaseUrl, "postgresql:///x");
  EXPECT_EQ(p.options.publishableKey, "k");
  EXPECT_EQ(p.options.projectDir, "/p");
  // No --allow-origin was given, so the list stays empty and does not hold a default entry.
  EXPECT_TRUE(p.options.allowedOrigins.empty());

  p = kg::parseOptions({"--data", "/d", "--allow-origin", "https://example.org", "--allow-origin=http://10.0.0.2:8080"});
  ASSERT_EQ(p.error, "");
  // A repeated --allow-origin adds to the list in the order given, where a single-valued option
  // would hold one value.
  EXPECT_EQ(p.options.allowedOrigins, (std::vector<std::string>{"https://example.org", "http://10.0.0.2:8080"}));

  p = kg::parseOptions({"--data", "/d", "--postgres-bin", "/usr/lib/postgresql/17/bin"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.postgresBin, "/usr/lib/postgresql/17/bin");
}

TEST(Options, RefusesBadCommandLines) {
  for (auto args : std::vector<std::vector<std::string>>{
           {},
           {"--data"},
           {"--data", "/x", "--port", "0"},
           {"--data", "/x", "--port", "70000"},
           {"--data", "/x", "--port", "12ab"},
           {"--data", "/x", "--token-lifetime", "0"},
           {"--data", "/x", "--recovery-code-lifetime", "-5"},
           {"--data", "/x", "--max-rows", "0"},
           {"--data", "/x", "--max-rows"},
           {"--data", "/x", "--delay-ms", "-1"},
           {"--data", "/x", "--delay-ms", "60001"},
           {"--data", "/x", "--delay-ms", "5ms"},
           {"--data", "/x", "--delay-ms"},
           {"--data", "/x", "--what"},
           {"--data", "/x", "--publishable-key="},
           {"--data", "/x", "--allow-origin"},
           {"--data", "/x", "--allow-origin", "example.org"},
           {"--data", "/x", "--allow-origin", "https://example.org/"},
           {"--data", "/x", "--allow-origin", "https://example.org?x"},
           {"--data", "/x", "--allow-origin", "https://user@example.org"},
           {"--data", "/x", "--postgres-bin="},
           {"--data", "/x", "--postgres-bin"},
           {"--data", "/x", "--allow-origin", "*"}}) {
    EXPECT_NE(kg::parseOptions(args).error, "");
  }
  // Asking for help sets its flag even though --data is absent.
  EXPECT_TRUE(kg::parseOptions({"--help"}).options.help);
  EXPECT_NE(kg::usageText().find("--token-lifetime"), std::string::npos);
  EXPECT_NE(kg::usageText().find("--delay-ms"), std::string::npos);
  // Zero is a valid delay, unlike a zero port, token lifetime or row limit; the refused values -1
  // and 60001 lie outside the range.
  EXPECT_EQ(kg::parseOptions({"--data", "/x", "--delay-ms=0"}).error, "");
}

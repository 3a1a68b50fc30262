#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "db/cluster.hpp"

namespace fs = std::filesystem;

TEST(PostgresVersions, MajorOfDataDirAndServer) {
  struct Case {
    std::string text;
    int major;
  };
  // The line break is optional, and text that does not start with a number gives -1.
  for (const Case& c : {Case{"15\n", 15}, Case{"17", 17}, Case{"", -1}, Case{"x15\n", -1}})
    EXPECT_EQ(kg::majorOfDataDir(c.text), c.major) << c.text;
  // The major ends at the first non-digit, so "18beta1" is 18, and the Debian package version
  // behind it plays no part.
  for (const Case& c : {Case{"postgres (PostgreSQL) 17.6 (Debian 17.6-0+deb13u1)", 17},
                        Case{"postgres (PostgreSQL) 15.18 (Debian 15.18-0+deb12u1)\n", 15},
                        Case{"postgres (PostgreSQL) 18beta1", 18}, Case{"postgres", -1}, Case{"", -1}})
    EXPECT_EQ(kg::majorOfServerVersion(c.text), c.major) << c.text;
}

// A library folder laid out as the distribution's: the newest major whose
// bin folder has all three server programs wins, numerically.
TEST(PostgresVersions, NewestCompleteBinDirIsChosen) {
  // The process id keeps parallel runs apart; a tree left by an earlier run with the same id is
  // removed first.
  fs::path lib = fs::temp_directory_path() / ("kg-pglib-" + std::to_string(getpid()));
  fs::remove_all(lib);
  auto programs = [&](const std::string& major, std::initializer_list<const char*> names) {
    fs::create_directories(lib / major / "bin");
    for (const char* name : names) {
      fs::path p = lib / major / "bin" / name;
      std::ofstream(p) << "#!/bin/sh\n";
      chmod(p.c_str(), 0755);
    }
  };
  // Compared as text, "9" would beat "17", so this folder proves the numeric order.
  programs("9", {"initdb", "postgres", "pg_ctl"});
  programs("15", {"initdb", "postgres", "pg_ctl"});
  programs("17", {"initdb", "postgres", "pg_ctl"});
  programs("18", {"postgres"});  // only a client or a half-removed server
  // Complete, but its name is no version number, so it must not be chosen.
  programs("common", {"initdb", "postgres", "pg_ctl"});
  EXPECT_EQ(kg::postgresBinDir(lib), lib / "17" / "bin");
  fs::remove_all(lib);
}

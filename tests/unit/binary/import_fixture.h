// import_fixture.h: the run state of the import table and its two readers,
// reset around each test, in a scratch directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "binary/api.h"
#include "binary/ida.h"
#include "binary/imports.h"
#include "core/name.h"
#include "testutil.h"

namespace testutil {

/// Empties the import tables, both readers' state and the name table.
inline void reset_import_state() {
  imports_reset();
  ida_reset();
  api_reset();
  name_reset();
  name_global_empty();
}

/// The source tree's folder `rel` (relative to the tree's root).
inline std::string source_path(const std::string& rel) {
  // This header lives in tests/unit/binary.
  return (std::filesystem::path(__FILE__).parent_path() / "../../.." / rel).lexically_normal();
}

class ImportTest : public testing::Test {
 protected:
  void SetUp() override { reset_import_state(); }
  void TearDown() override { reset_import_state(); }

  static Name n(const std::string& text) { return name_create(text.c_str()); }
  static std::string text(Name name) { return name_globals_array[name]; }

  /// The import table as (address, name, parameters, type) rows.
  static std::vector<std::tuple<int, std::string, int, int>> table_rows() {
    std::vector<std::tuple<int, std::string, int, int>> rows;
    if (!importTable) return rows;
    for (const auto& [addr, entry] : importTable->entries()) {
      rows.emplace_back(addr, text(entry.name), entry.paramNum, entry.type);
    }
    return rows;
  }
  /// IndirectCalls as (call site, function name) rows.
  static std::vector<std::pair<int, std::string>> call_rows() {
    std::vector<std::pair<int, std::string>> rows;
    if (!IndirectCalls) return rows;
    for (const auto& [site, name] : *IndirectCalls) rows.emplace_back(site, text(name));
    return rows;
  }

  /// Reads the listings and definitions of the current directory as the run
  /// does after the disassembler, keeping its progress line off the output.
  static void read_listings() {
    testing::internal::CaptureStdout();
    ida_read_listings();
    testing::internal::GetCapturedStdout();
  }

  ScratchDir dir;
};

}  // namespace testutil

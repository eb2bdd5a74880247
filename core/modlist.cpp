// The module list: every module of the library, in code order and in load order. The
// function table is the modules' entries laid end to end in code order, built when compiling;
// adding a module means its header here, its place in both lists, and its directory in the
// build.
#include "core/core.h"
#include "core/dispatch.h"
#include "core/modules.h"

#include "args/args.h"
#include "arxstuff/module.h"
#include "binio/module.h"
#include "core/version.h"
#include "fileext/module.h"
#include "inifile/module.h"
#include "locale/module.h"
#include "random_ads/module.h"
#include "registry/module.h"

#include <array>
#include <cstddef>

namespace core {

inline constexpr FunctionEntry functions[] = {
    {"orbel-ads-version", moduleVersion},
    {"orbel-ads-path", orbel_ads_path},
    {"orbel-ads-directory", orbel_ads_directory},
    {"orb-print-errno", orb_print_errno},
};

inline constexpr Module module{
    "ORBEL-ADS", "*ORBEL-ADS-VERSION*", ORBEL_VERSION_REAL, 0, functions, nullptr, nullptr};

} // namespace core

namespace {

constexpr const Module* codeOrder[] = {
    &core::module,  &fileext::module,  &random_ads::module, &locale::module,
    &binio::module, &registry::module, &inifile::module,    &arxstuff::module,
};

constexpr std::size_t entryCount() {
    std::size_t n = 0;
    for (const Module* m : codeOrder)
        n += m->functions.size();
    return n;
}

constexpr std::array<FunctionEntry, entryCount()> buildTable() {
    std::array<FunctionEntry, entryCount()> table{};
    std::size_t code = 0;
    for (const Module* m : codeOrder)
        for (const FunctionEntry& entry : m->functions)
            table[code++] = entry;
    return table;
}

// Each module's first entry lands on the code the module says it starts at.
constexpr bool codesInPlace() {
    std::size_t code = 0;
    for (const Module* m : codeOrder) {
        if (m->firstCode != static_cast<int>(code) || m->functions.empty()) return false;
        code += m->functions.size();
    }
    return true;
}

constexpr auto table = buildTable();
static_assert(codesInPlace(), "a module's entries do not start at its first code");
static_assert(table.size() == (ORBEL_RELEASE >= 14 ? 69 : 68), "the table lost or gained an entry");

} // namespace

const FunctionEntry* const functionTable = table.data();
const int functionCount = static_cast<int>(table.size());

const Module* const moduleList[] = {
    &core::module,     &locale::module,     &fileext::module, &binio::module,
    &registry::module, &random_ads::module, &inifile::module, &arxstuff::module,
};
const int moduleCount = sizeof moduleList / sizeof moduleList[0];

const Module* moduleOf(int code) {
    for (const Module* m : codeOrder)
        if (code >= m->firstCode && code < m->firstCode + static_cast<int>(m->functions.size()))
            return m;
    return nullptr;
}

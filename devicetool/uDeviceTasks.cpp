/*
 * Holds one constant table that gives each task kind its name, its progress text and two display
 * flags. A kind's numeric value is its row index, and the lookup relies on this without comparing
 * the row's own kind field. A new kind therefore needs its row at the matching position and a
 * larger array size; a row inserted in the middle would shift the texts and flags of the kinds
 * after it. The table is fixed at compile time and shared by all callers.
 */
#include "devicetool/uDeviceTasks.h"

#include <array>

namespace jov::devicetool {

namespace {

using K = TfreTaskKind;

// reportsPercent: only the two readouts post percentages.
// entersProcessingBox: the user actions that take the tile out of the
// connected box while they run.
constexpr std::array<TTaskKindInfo, 27> kTaskKinds = {{
    {K::tftkERR, "tftkERR", "Abort!", false, false},
    {K::tftkREAD, "tftkREAD", "Read Configuration", false, false},
    {K::tftkREADRECORDNUMBER, "tftkREADRECORDNUMBER", "Read record number", false, false},
    {K::tftkREADOUT, "tftkREADOUT", "Reading record data", true, true},
    {K::tftkSTART, "tftkSTART", "Configuring and starting record", false, true},
    {K::tftkREADOUTSTART, "tftkREADOUTSTART", "Reading record data and Starting", true, true},
    {K::tftkFORMAT, "tftkFORMAT", "Formating", false, false},
    {K::tftkSAVEDATA, "tftkSAVEDATA", "Saving record data", false, false},
    {K::tftkSAVEDATASTART, "tftkSAVEDATASTART", "Saving record data and Starting", false, false},
    {K::tftkSTOP, "tftkSTOP", "Stop Device", false, true},
    {K::tftkENV, "tftkENV", "Read Env. Data", false, false},
    {K::tftkBAT, "tftkBAT", "Update Battery", false, false},
    {K::tftkSTOPREAD, "tftkSTOPREAD", "Stoping Device before Reading record data", false, true},
    {K::tftkSTOPREADSTART, "tftkSTOPREADSTART", "Stoping Device before Reading record data and Starting", false,
     true},
    {K::tftkSTOPREADCONFUPDATE, "tftkSTOPREADCONFUPDATE", "Reading Device Configuration after Stoping", false,
     false},
    {K::tftkSTOPREADCONFUPDATEANDSTART, "tftkSTOPREADCONFUPDATEANDSTART",
     "Reading Device Configuration after Stoping and then Starting again", false, false},
    {K::tftkSTOPREADCONFUPDATERECNO, "tftkSTOPREADCONFUPDATERECNO", "Reading Record Number after Stoping", false,
     false},
    {K::tftkSTOPREADCONFUPDATEANDSTARTRECNO, "tftkSTOPREADCONFUPDATEANDSTARTRECNO",
     "Reading Record Number after Stoping and then Starting again", false, false},
    {K::tftkSTOPII, "tftkSTOPII", "Reading Configuration after Stoping Device", false, false},
    {K::tftkSTOPIII, "tftkSTOPIII", "Updating Record Number after Stoping Device", false, false},
    {K::tftkREADPIN, "tftkREADPIN", "", false, false},
    {K::tftkUNLOCKPIN, "tftkUNLOCKPIN", "", false, false},
    {K::tftkREMOVEPIN, "tftkREMOVEPIN", "", false, false},
    {K::tftkSETPIN, "tftkSETPIN", "", false, false},
    {K::tftkACKREADOUT, "tftkACKREADOUT", "Confirming the readout", false, false},
    {K::tftkACKREADOUTSTART, "tftkACKREADOUTSTART", "Confirming the readout and Starting", false, false},
    {K::tftkSTARTREAD, "tftkSTARTREAD", "Reading Configuration after Starting", false, false},
}};

}  // namespace

// The span views the static table without copying it, so it stays valid for the whole run of the
// program.
std::span<const TTaskKindInfo> TaskKindTable() { return kTaskKinds; }

// The enum's underlying type is unsigned, so checking the upper bound is enough. For example,
// tftkSTOP has the value 9 and yields row 9, "Stop Device", while a value of 27 or more yields row
// 0, "Abort!". The reference points into the static table and may be kept.
const TTaskKindInfo& TaskKindInfo(TfreTaskKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return index < kTaskKinds.size() ? kTaskKinds[index] : kTaskKinds[0];
}

}  // namespace jov::devicetool

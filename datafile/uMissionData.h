// TMissionData: the mission data record, stored as block 27 of a logger data
// file by the device tool and read back by the viewer.
//
// Block 27 layout (little-endian, no gaps): Word fileVersion, Word version,
// Strings sJovType, sJovVersion, sID, sTitle, sOperator, Double
// rec_starttime, Double rec_endtime, Words rec_ctrl, options, rec_startmode,
// rec_stopmode, Doubles rtc_starttime, rtc_stoptime, Singles adxl_level_on,
// adxl_level_off, Double rec_fast_rate, Words buffer_pre_cnts,
// buffer_post_cnts, rec_std_mask, Double tb_meas_rate. The flags and
// StartTime at the ends of the record stay in memory.
#pragma once

#include <cstdint>
#include <string>

namespace jov::datafile {

class TDataFile;

struct TMissionData {
    bool bFirstReadJOV = false;
    // Set after a whole block 27 was read (viewer) or before writing it.
    bool bValid = false;
    std::uint16_t fileVersion = 0;
    std::uint16_t version = 0;
    std::string sJovType;
    std::string sJovVersion;
    std::string sID;
    std::string sTitle;
    std::string sOperator;
    double rec_starttime = 0;  // TDateTime
    double rec_endtime = 0;
    std::uint16_t rec_ctrl = 0;
    std::uint16_t options = 0;
    std::uint16_t rec_startmode = 0;
    std::uint16_t rec_stopmode = 0;
    double rtc_starttime = 0;
    double rtc_stoptime = 0;
    float adxl_level_on = 0;   // g
    float adxl_level_off = 0;  // g
    double rec_fast_rate = 0;  // seconds per shock sample
    std::uint16_t buffer_pre_cnts = 0;
    std::uint16_t buffer_post_cnts = 0;
    std::uint16_t rec_std_mask = 0;
    double tb_meas_rate = 0;  // seconds
    bool bValidStartTime = false;
    double StartTime = 0;

    bool operator==(const TMissionData&) const = default;
};

// The viewer's record of the open file.
extern TMissionData MissionData;

// Fills the record from the current block (block 27) in file order; sets
// bValid after the last field. A block that ends early leaves the fields
// read so far and bValid as it was. Always true.
bool ReadMissionData(TMissionData& data, TDataFile& file);

// Writes block 27: Word 0 in the place of fileVersion, then the other file
// fields in record order.
void WriteMissionData(const TMissionData& data, TDataFile& file);

}  // namespace jov::datafile

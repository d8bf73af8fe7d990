/*
 * Reads and writes the mission record as one block, field by field in a fixed order. Nothing in
 * the block names a field, so reader and writer must list the same fields with the same types in
 * the same sequence.
 */
#include "datafile/uMissionData.h"

#include "datafile/uDataFile1V0.h"
#include "datafile/uDataFileFormat.h"

namespace jov::datafile {

TMissionData MissionData;

namespace {

// Each read starts where the previous one ended. The numeric fields take 74 bytes (9 Words, 6
// Doubles, 2 Singles), but the five strings vary in length, so later fields have no fixed offset.
void ReadFields(TMissionData& data, TDataFile& file) {
    data.fileVersion = file.ReadWord();
    data.version = file.ReadWord();
    data.sJovType = file.ReadString();
    data.sJovVersion = file.ReadString();
    data.sID = file.ReadString();
    data.sTitle = file.ReadString();
    data.sOperator = file.ReadString();
    data.rec_starttime = file.ReadDouble();
    data.rec_endtime = file.ReadDouble();
    data.rec_ctrl = file.ReadWord();
    data.options = file.ReadWord();
    data.rec_startmode = file.ReadWord();
    data.rec_stopmode = file.ReadWord();
    data.rtc_starttime = file.ReadDouble();
    data.rtc_stoptime = file.ReadDouble();
    data.adxl_level_on = file.ReadSingle();
    data.adxl_level_off = file.ReadSingle();
    data.rec_fast_rate = file.ReadDouble();
    data.buffer_pre_cnts = file.ReadWord();
    data.buffer_post_cnts = file.ReadWord();
    data.rec_std_mask = file.ReadWord();
    data.tb_meas_rate = file.ReadDouble();
}

}  // namespace

bool ReadMissionData(TMissionData& data, TDataFile& file) {
    try {
        ReadFields(data, file);
        // Reached only if no read threw. A caller that wants to detect a short block must pass a
        // record whose bValid is false, since the return value does not tell.
        data.bValid = true;
    } catch (const EReadError&) {
        // A short block keeps what was read; bValid stays as it was.
    }
    return true;
}

void WriteMissionData(const TMissionData& data, TDataFile& file) {
    file.NewBlock(BlockTypeWord(TDataBlockType::tDBT_MISSION));
    // Holds the place of fileVersion, so a record written with fileVersion 3 reads back with 0.
    file.WriteWord(0);
    file.WriteWord(data.version);
    file.WriteString(data.sJovType);
    file.WriteString(data.sJovVersion);
    file.WriteString(data.sID);
    file.WriteString(data.sTitle);
    file.WriteString(data.sOperator);
    file.WriteDouble(data.rec_starttime);
    file.WriteDouble(data.rec_endtime);
    file.WriteWord(data.rec_ctrl);
    file.WriteWord(data.options);
    file.WriteWord(data.rec_startmode);
    file.WriteWord(data.rec_stopmode);
    file.WriteDouble(data.rtc_starttime);
    file.WriteDouble(data.rtc_stoptime);
    file.WriteSingle(data.adxl_level_on);
    file.WriteSingle(data.adxl_level_off);
    file.WriteDouble(data.rec_fast_rate);
    file.WriteWord(data.buffer_pre_cnts);
    file.WriteWord(data.buffer_post_cnts);
    file.WriteWord(data.rec_std_mask);
    file.WriteDouble(data.tb_meas_rate);
    // Comes after the last field, to finish the block begun by NewBlock.
    file.WriteBlock();
}

}  // namespace jov::datafile

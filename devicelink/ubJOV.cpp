/*
 * Supplies the generic device model's identity copy and its placeholder texts.
 */
#include "devicelink/ubJOV.h"

namespace jov::devicelink {

void TJov::copyFrom(const TBaseJov& jov) {
    ID = jov.ID;
    SN = jov.SN;
    const auto* other = dynamic_cast<const TJov*>(&jov);
    // A source that is no TJov, or a missing geometry on either side, leaves this geometry
    // unchanged.
    if (other && other->FMemInfo && FMemInfo) FMemInfo->copyFrom(*other->FMemInfo);
}

std::string TJov::getChName(int ch) const { return "channel " + std::to_string(ch); }

std::string TJov::getChUnit(int ch) const { return "unit " + std::to_string(ch); }

std::string TJov::getTypeStr() const { return "?"; }

std::string TJov::getTestStr() const { return "??"; }

}  // namespace jov::devicelink

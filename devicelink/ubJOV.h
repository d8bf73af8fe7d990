// TJov: the device model's generic part. It adds the memory geometry to the
// identity of the base class; a concrete model creates the geometry that
// fits its logger when it is constructed.
#pragma once

#include <memory>
#include <string>

#include "devicelink/ubClasses.h"

namespace jov::devicelink {

class TJov : public TBaseJov {
public:
    // Copies the identity (ID, SN) and the geometry's last written page.
    void copyFrom(const TBaseJov& jov) override;
    // "channel N" / "unit N": placeholders for a model without a channel table.
    std::string getChName(int ch) const override;
    std::string getChUnit(int ch) const override;
    virtual std::string getTypeStr() const;
    virtual std::string getTestStr() const;

protected:
    TJov() = default;

    // The logger's memory geometry (owned).
    std::unique_ptr<TBaseMemInfo> FMemInfo;
};

}  // namespace jov::devicelink

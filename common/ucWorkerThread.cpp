#include "common/ucWorkerThread.h"

#include <exception>

#include "common/ucExceptions.h"

namespace jov::common {
namespace {

TWorkerFailure Failed(std::int32_t code, std::string text) {
    SetLastErrorText(text);
    return TWorkerFailure{code, std::move(text)};
}

}  // namespace

std::optional<TWorkerFailure> RunWorker(const std::function<void()>& work) {
    try {
        work();
        return std::nullopt;
    } catch (const EJov& error) {
        return Failed(error.iException, error.what());
    } catch (const std::exception& error) {
        return Failed(JovCode::Other, error.what());
    } catch (...) {
        // Not of the standard family: still reported, never let out of the thread.
        return Failed(JovCode::Other, "unknown exception");
    }
}

}  // namespace jov::common

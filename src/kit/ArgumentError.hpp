#pragma once

#include "kit/Error.hpp"

#include <string>

namespace kit {

/// A call with arguments the callee cannot take. `errorID` 1063 means a wrong number of arguments;
/// its message then reads "Error #1063: Argument count mismatch on <function>. Expected <n>, got <m>."
class ArgumentError : public Error {
public:
    static constexpr int ARGUMENT_COUNT_MISMATCH = 1063;

    ArgumentError(const std::string& message, int id);

    int errorID = 0;
};

} // namespace kit

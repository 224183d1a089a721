#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrel {

/// How a log entry is shown: prefix, colour, size, emphasis, an optional sound and console
/// behaviour.
class LogStyle {
public:
    static std::shared_ptr<LogStyle> NORMAL;
    static std::shared_ptr<LogStyle> WARNING;
    static std::shared_ptr<LogStyle> ERROR;
    static std::shared_ptr<LogStyle> NOTICE;
    static std::shared_ptr<LogStyle> CONSOLE;

    /// Creates the five shared styles.
    static void staticInit();

    LogStyle() = default;
    virtual ~LogStyle() = default;
    void construct(const std::string& Prefix = "", const std::string& Color = "FFFFFF",
                   std::int32_t Size = 12, bool Bold = false, bool Italic = false, bool Underlined = false,
                   std::optional<std::string> ErrorSound = std::nullopt, bool OpenConsole = false,
                   std::function<void()> CallbackFunction = nullptr);

    std::string prefix;
    /// Six hexadecimal digits.
    std::string color = "FFFFFF";
    std::int32_t size = 12;
    bool bold = false;
    bool italic = false;
    bool underlined = false;
    /// A sound asset path, or none.
    std::optional<std::string> errorSound;
    bool openConsole = false;
    std::function<void()> callbackFunction;
};

} // namespace kestrel

#include "kestrel/system/debug/LogStyle.hpp"

#include "kestrel/KrMake.hpp"

namespace kestrel {

std::shared_ptr<LogStyle> LogStyle::NORMAL;
std::shared_ptr<LogStyle> LogStyle::WARNING;
std::shared_ptr<LogStyle> LogStyle::ERROR;
std::shared_ptr<LogStyle> LogStyle::NOTICE;
std::shared_ptr<LogStyle> LogStyle::CONSOLE;

void LogStyle::staticInit() {
    const std::string beep = "assets/sounds/beep";
    NORMAL = make<LogStyle>();
    WARNING = make<LogStyle>("[WARNING] ", "FFFF00", 12, true, false, false, beep, true);
    ERROR = make<LogStyle>("[ERROR] ", "FF0000", 12, true, false, false, beep, true);
    NOTICE = make<LogStyle>("[NOTICE] ", "008000", 12, true);
    CONSOLE = make<LogStyle>("&#62; ", "0000ff", 12, true);
}

void LogStyle::construct(const std::string& Prefix, const std::string& Color, std::int32_t Size, bool Bold,
                         bool Italic, bool Underlined, std::optional<std::string> ErrorSound,
                         bool OpenConsole, std::function<void()> CallbackFunction) {
    prefix = Prefix;
    color = Color;
    size = Size;
    bold = Bold;
    italic = Italic;
    underlined = Underlined;
    errorSound = std::move(ErrorSound);
    openConsole = OpenConsole;
    callbackFunction = std::move(CallbackFunction);
}

} // namespace kestrel

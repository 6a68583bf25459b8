/*
 * Builds each text by joining fixed lines with the caller's paths, each path first quoted for its
 * reader: systemd, cron and its shell, or XML. The quoting helpers handle special characters but
 * let control characters through, so callers must rule those out beforehand, which CanBeInUnit
 * tests. Nothing here writes a file or starts a program; the texts are only returned.
 */
#include "scheduler_units.h"

namespace idx {
namespace {

// A word of a unit file in double quotes: systemd reads backslash escapes
// inside them and expands '%' specifiers (and, in a command line, '$'
// variables), so each of those is written to stand for itself.
std::string UnitQuoted(const std::string& text, bool command_line) {
  std::string quoted = "\"";
  for (char c : text) {
    // The backslash goes in ahead of the character in a single pass, so an added one is not
    // escaped again: a"b becomes a\"b.
    if (c == '\\' || c == '"') quoted += '\\';
    if (c == '%') quoted += '%';
    // Only a command line expands '$'; doubled in an Environment= value, it would put a second '$'
    // into the store's path.
    if (c == '$' && command_line) quoted += '$';
    quoted += c;
  }
  return quoted + "\"";
}

// A word for the shell in single quotes; cron also turns a bare '%' into a
// line break, so it is escaped.
std::string CronQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes, so the quotes are closed, the character is
    // written with a backslash, and they are opened again: it's becomes 'it'\''s'. For '%' this
    // also means that the shell removes the backslash if cron has left it in.
    if (c == '\'')
      quoted += "'\\''";
    else if (c == '%')
      quoted += "'\\%'";
    else
      quoted += c;
  }
  return quoted + "'";
}

// Text for an XML element's content.
std::string XmlEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    // Only the input is scanned, so the '&' of an escape just added is not escaped again. Double
    // quotes may stand as they are in element content.
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else
      escaped += c;
  }
  return escaped;
}

}  // namespace

bool CanBeInUnit(const std::string& text) {
  // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, are not taken as negative and refused
  // as below 0x20.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::string ServiceUnitText(const std::string& program, const std::string& store) {
  // The variable's name and the store are quoted as one word, so a space in the store does not
  // split the assignment. With Type=oneshot the service counts as starting until run-due exits, so
  // the timer starts no second run beside it.
  return "# Made by 'idx scheduler install'; 'idx scheduler remove' takes it away.\n"
         "[Unit]\n"
         "Description=idx: the index updates and rebuilds that are due\n"
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
         "ExecStart=" +
         UnitQuoted(program, true) +
         " run-due\n"
         "Environment=" +
         UnitQuoted("IDXLIB_REGISTRY=" + store, false) +
         "\n"
         "Nice=19\n"
         "IOSchedulingClass=idle\n";
}

std::string TimerUnitText() {
  // With no Unit= line, systemd starts the service of the same name, so kTimerUnitName and
  // kServiceUnitName must agree up to their suffixes. '*:0/5' means minutes 0, 5, 10 and so on to
  // 55 of every hour.
  return "# Made by 'idx scheduler install'; 'idx scheduler remove' takes it away.\n"
         "[Unit]\n"
         "Description=idx: look for due index updates and rebuilds every five minutes\n"
         "\n"
         "[Timer]\n"
         "OnCalendar=*:0/5\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

std::string CronLine(const std::string& program, const std::string& store, const std::string& log) {
  // The assignment stands before nice, so the variable is passed on through nice and ionice to the
  // program.
  return "*/5 * * * * IDXLIB_REGISTRY=" + CronQuoted(store) + " nice -n 19 ionice -c 3 " +
         CronQuoted(program) + " run-due >/dev/null 2>>" + CronQuoted(log);
}

std::string TaskDefinitionText(const std::string& program) {
  // The start lies in the past and the repetition names no duration, so it goes on indefinitely.
  // The Context of Actions must match the principal's id.
  return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
         "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
         "  <RegistrationInfo>\n"
         "    <Description>idx: the index updates and rebuilds that are due. Made by 'idx "
         "scheduler install'; 'idx scheduler remove' takes it away.</Description>\n"
         "  </RegistrationInfo>\n"
         "  <Triggers>\n"
         "    <TimeTrigger>\n"
         "      <StartBoundary>2000-01-01T00:00:00</StartBoundary>\n"
         "      <Repetition>\n"
         "        <Interval>PT5M</Interval>\n"
         "        <StopAtDurationEnd>false</StopAtDurationEnd>\n"
         "      </Repetition>\n"
         "      <Enabled>true</Enabled>\n"
         "    </TimeTrigger>\n"
         "  </Triggers>\n"
         "  <Principals>\n"
         "    <Principal id=\"Author\">\n"
         "      <LogonType>InteractiveToken</LogonType>\n"
         "      <RunLevel>LeastPrivilege</RunLevel>\n"
         "    </Principal>\n"
         "  </Principals>\n"
         "  <Settings>\n"
         "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
         "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
         "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
         "    <StartWhenAvailable>true</StartWhenAvailable>\n"
         "    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\n"
         "    <Priority>7</Priority>\n"
         "    <Enabled>true</Enabled>\n"
         "  </Settings>\n"
         "  <Actions Context=\"Author\">\n"
         "    <Exec>\n"
         "      <Command>\"" +
         XmlEscaped(program) +
         "\"</Command>\n"
         "      <Arguments>run-due</Arguments>\n"
         "    </Exec>\n"
         "  </Actions>\n"
         "</Task>\n";
}

}  // namespace idx

// Under LeakSanitizer: the font and driver libraries the plotting library
// loads keep their caches until the process ends, which is no leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libltdl\nleak:libcairo\nleak:libpango\nleak:libglib\nleak:libgobject\n"
         "leak:libfreetype\nleak:libharfbuzz\nleak:libplplot\n";
}

# dbghelp: the crash-handling stand-in over plain system calls: a formatter and file writes that
# are safe inside a signal handler, and reads of memory that may not be mapped. Just above core
# (it reads the thread stack bounds that core's threads record).
vorna_library(dbghelp SUBSYSTEM 1.6 DIRS Platform/DbgHelp DEPS core)

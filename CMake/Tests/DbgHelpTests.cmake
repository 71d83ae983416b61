# The crash-handling stand-in: the signal-safe formatter and writes, guarded memory reads and the
# alternate signal stacks of engine threads.
vorna_test(DbgHelpTests DIRS Tests/Platform/DbgHelp LIBS dbghelp core)

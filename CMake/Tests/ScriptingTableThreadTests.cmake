# The scripting type and method tables filled on one thread while another looks methods up,
# over a fake method factory and type provider (no managed runtime), so that the suite also
# runs under ThreadSanitizer.
vorna_test(ScriptingTableThreadTests DIRS Tests/Scripting/Tables LIBS scripting core)

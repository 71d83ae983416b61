# The allocators replace the global operator new, so their tests run apart.
# allocator_may_return_null lets the out-of-memory tests see null under the sanitizers.
vorna_test(AllocatorTests DIRS Tests/Allocator LIBS core newdelete
           ENV ASAN_OPTIONS=allocator_may_return_null=1 TSAN_OPTIONS=allocator_may_return_null=1)

/* A library of its own for the tests of the host's loop and the call stack: it can be loaded and
   unloaded, and it calls back from inside its own code. */
static volatile int g_nCalls = 0;

__attribute__((visibility("default"))) void CallThroughModule(void (*pfnCall)(void))
{
    pfnCall();
    /* After the call: the call is no tail call, so this module's frame stays below it. */
    ++g_nCalls;
}

/* A bridge that lacks Proc_GetErrorDesciption: the binding must refuse it and unload it again. */
#include <stdbool.h>
#include <stdint.h>

/* Default visibility keeps each symbol findable by name after loading, even when the build hides
   symbols by default. */
#define FAKE_EXPORT __attribute__((visibility("default")))

FAKE_EXPORT int Proc_LoadBuffer(uint16_t* image, int width, int height, int bitDepth, const uint16_t* mask)
{
    (void)image, (void)width, (void)height, (void)bitDepth, (void)mask;
    return 0;
}

FAKE_EXPORT int Proc_SetProcessingStep(bool a, bool b, bool c, bool d, bool e, bool f, bool g, bool h)
{
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g, (void)h;
    return 0;
}

/* A C symbol is looked up by name alone, so this parameter list does not affect whether the
   binding finds it. */
FAKE_EXPORT int Proc_SetProcessingParameters1(double a, double b, int c, int d, double e, double f, double g,
                                              double h, double i, double j, double k, double l, double m,
                                              int n, int o)
{
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g, (void)h, (void)i, (void)j, (void)k,
        (void)l, (void)m, (void)n, (void)o;
    return 0;
}

FAKE_EXPORT int Proc_StartProcessing1(void)
{
    return 0;
}

// The version of the build, shown by the about window and stamped in settings.
const char* kvVersion() {
    return KV_VERSION;
}

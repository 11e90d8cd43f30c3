// The client as a vendor builds it for a service behind TLS: this address
// takes the place of the one the client is otherwise built for.
extern "C" const char VesztaServicePage[] = "https://localhost:8443/Parvik.html";

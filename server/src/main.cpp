// partsview-server: the reference back end for development, demos and the app's end-to-end tests.
#include "server/src/Database.h"
#include "server/src/MailQueue.h"
#include "server/src/Outbox.h"
#include "server/src/PartsViewServer.h"
#include "server/src/ServerOptions.h"

#include "engine/core/Log.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

int main(int argc, char** argv) {
    engine::Log::setHistoryLimit(0);  // a long-running server keeps no log lines in memory
    std::string error;
    auto options = server::ServerOptions::parse(argc, argv, error);
    if (!options) {
        std::cerr << "partsview-server: " << error << "\n" << server::ServerOptions::usage();
        return 2;
    }
    if (options->help) {
        std::cout << server::ServerOptions::usage();
        return 0;
    }
    if (options->listOutbox) {
        auto mails = server::Outbox::list(options->dataFolder / "outbox");
        // Each mail's state from the queue: only a store that is there is opened (a listing
        // makes no database).
        std::unique_ptr<server::Database> db;
        const auto sqliteFile = options->dataFolder / "partsview.sqlite";
        try {
            if (!options->database.empty() || std::filesystem::exists(sqliteFile))
                db = server::Database::open(options->database, sqliteFile);
        } catch (const std::exception& e) {
            std::cerr << "partsview-server: the mails' states cannot be read: " << e.what() << "\n";
        }
        std::unique_ptr<server::MailQueue> queue = db ? std::make_unique<server::MailQueue>(*db) : nullptr;
        for (const auto& mail : mails) {
            std::string state = "unknown", at;
            if (auto st = queue && !mail.messageId.empty() ? queue->state(mail.messageId) : std::nullopt) {
                state = st->state;
                std::time_t t = static_cast<std::time_t>(st->at);
                std::tm tm{};
                gmtime_r(&t, &tm);
                char stamp[32];
                std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
                at = st->state == "delivered" || st->at > 0 ? stamp : "";
            }
            std::cout << mail.file.string() << "\t" << mail.to << "\t" << mail.subject << "\t" << state << "\t" << at << "\n";
        }
        std::cout << mails.size() << (mails.size() == 1 ? " mail" : " mails") << " in "
                  << (options->dataFolder / "outbox").string() << std::endl;
        return 0;
    }

    // Block the stop signals before any thread starts, so that only the waiter below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        server::PartsViewServer server(*options);
        int port = server.bind();
        if (const auto& seed = server.seedResult()) {
            std::cout << "partsview-server seed account " << seed->demo.email << ", account without machines "
                      << seed->empty.email << "; passwords in " << seed->file.string() << "\n";
        }
        std::cout << "partsview-server listening on https://" << options->listen << ":" << port << std::endl;

        std::atomic<bool> stopping{false};
        std::atomic<bool> ended{false};
        std::thread waiter([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            stopping = true;
            // A stop that comes right after the start can reach the listener before it runs, when
            // stopping it does nothing: ask again until serving has ended.
            while (!ended) {
                server.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        bool served = server.run();
        ended = true;
        if (!stopping) ::kill(::getpid(), SIGTERM);  // wakes the waiter
        waiter.join();
        if (!served && !stopping) {
            engine::Log::line("[partsview-server] serving stopped unexpectedly");
            return 1;
        }
        engine::Log::line("[partsview-server] stopped");
    } catch (const std::exception& e) {
        engine::Log::line(std::string("partsview-server: ") + e.what());
        return 1;
    }
    return 0;
}

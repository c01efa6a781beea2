"""The container image and the Kubernetes manifests, run for real with podman and no registry.

scripts/container-image builds the image (a Debian base made with mmdebstrap when there is none);
then the image's contents, `podman kube play` of the shipped Deployment (two replicas, their
probe command, the securityContext and limits as the kernel sees them, a killed server brought
back by the restart policy), a card through a published port against namecard-cli's bytes, a
rolling replacement of both replicas behind nginx under a bounded request loop that must lose
nothing, and the Indexed Job's pod template run once per index against one unsharded batch.

What differs from a cluster is done here as a cluster would: the avatar and batch folders are
temporary ones (the manifests' hostPath names the node's), each replica gets a loopback port of
its own where a Service would route, and $(JOB_COMPLETION_INDEX) is expanded as the kubelet
does (podman 4.3 has neither Services, Jobs nor that expansion). Runs as root.
"""

import copy
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

import http.client
import yaml

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CLI = os.environ["NAMECARD_CLI"]
FIXTURES = os.environ["NAMECARD_PICTURE_FIXTURES"]
SERVICE_MANIFEST = os.path.join(SOURCE, "packaging", "kubernetes", "namecard-server.yaml")
BATCH_MANIFEST = os.path.join(SOURCE, "packaging", "kubernetes", "namecard-batch.yaml")
NGINX_SITE = os.path.join(SOURCE, "packaging", "nginx", "namecard.conf")

BUILD_TIMEOUT = 3600     # a new base and a build from nothing on a busy 2-core machine
COMMAND_TIMEOUT = 180    # one podman command: a pod's start or removal
READY_TIMEOUT = 60       # a replica's first good answer
REQUEST_TIMEOUT = 30
LOOP_REQUESTS = 100000   # the request loop's bound, whatever happens
LOOP_SECONDS = 300


def log(message):
    print("container test: %s" % message, file=sys.stderr, flush=True)


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("%s: not within %d s" % (what, timeout))
        time.sleep(0.1)


class Podman:
    """podman with this machine's settings (packaging/container/podman-conf)."""

    def __init__(self, folder):
        conf = os.path.join(folder, "containers.conf")
        with open(conf, "wb") as out:
            out.write(subprocess.run([os.path.join(SOURCE, "packaging/container/podman-conf")],
                                     check=True, capture_output=True).stdout)
        self.env = {**os.environ, "CONTAINERS_CONF": conf}

    def run(self, *arguments, check=True, timeout=COMMAND_TIMEOUT, stdin=None):
        finished = subprocess.run(["podman", *arguments], env=self.env, capture_output=True,
                                  timeout=timeout, input=stdin)
        if check and finished.returncode != 0:
            raise AssertionError("podman %s: %s" % (" ".join(arguments),
                                                    finished.stderr.decode(errors="replace")))
        return finished

    def text(self, *arguments):
        return self.run(*arguments).stdout.decode().strip()

    def play(self, manifest_text, replace=False):
        self.run("kube", "play", *(["--replace"] if replace else []), "-",
                 stdin=manifest_text.encode())

    def down(self, manifest_text):
        self.run("kube", "play", "--down", "-", stdin=manifest_text.encode(), check=False)

    def inspect(self, container, template):
        return self.text("inspect", "--format", template, container)


def documents(path):
    with open(path, encoding="utf-8") as file:
        return [d for d in yaml.safe_load_all(file) if d]


def with_host_paths(pod_spec, paths):
    """The pod's hostPath volumes pointed at this test's folders (by the manifest's path)."""
    for volume in pod_spec["volumes"]:
        if "hostPath" in volume:
            volume["hostPath"]["path"] = paths[volume["hostPath"]["path"]]


def get(port, target, timeout=REQUEST_TIMEOUT):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        connection.request("GET", target)
        response = connection.getresponse()
        return response.status, response.read()
    finally:
        connection.close()


def healthy(port):
    try:
        status, body = get(port, "/healthz", timeout=2)
        return status == 200 and body.strip() == b"ok"
    except OSError:
        return False


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def host_status(pid):
    fields = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def card_query(nickname, template=2, avatar=None):
    # The card's one spelling: rows in order, then template, then avatar.
    fields = [("nickname", nickname), ("signature", "Hello, world"), ("template", str(template))]
    if avatar:
        fields.append(("avatar", avatar))
    return "&".join("%s=%s" % (k, urllib.parse.quote(v, safe="-._~/")) for k, v in fields)


class ContainerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("podman and mmdebstrap run as root here")
        cls.work = tempfile.mkdtemp(prefix="namecard-container-")
        os.chmod(cls.work, 0o755)
        cls.podman = Podman(cls.work)
        started = time.monotonic()
        # NAMECARD_CONTAINER_BUILT=1: check the image built last instead of building it again.
        if os.environ.get("NAMECARD_CONTAINER_BUILT") != "1":
            subprocess.run([os.path.join(SOURCE, "scripts/container-image")], check=True,
                           timeout=BUILD_TIMEOUT, env=cls.podman.env)
            log("image built in %.0f s" % (time.monotonic() - started))
        cls.deployment = next(d for d in documents(SERVICE_MANIFEST) if d["kind"] == "Deployment")
        cls.image = cls.deployment["spec"]["template"]["spec"]["containers"][0]["image"]
        cls.avatars = os.path.join(cls.work, "avatars")
        os.mkdir(cls.avatars)
        shutil.copy(os.path.join(FIXTURES, "colour.jpg"), os.path.join(cls.avatars, "me.jpg"))
        os.chmod(os.path.join(cls.avatars, "me.jpg"), 0o644)
        cls.played = []

    @classmethod
    def tearDownClass(cls):
        for manifest in reversed(cls.played):
            cls.podman.down(manifest)
        shutil.rmtree(cls.work, ignore_errors=True)

    def play(self, manifest, replace=False):
        text = manifest if isinstance(manifest, str) else yaml.safe_dump_all(manifest)
        if text not in self.played:
            self.played.append(text)
        self.podman.play(text, replace=replace)
        return text

    def test_1_the_image_holds_the_programs_and_no_shell(self):
        container = self.podman.text("create", self.image)
        try:
            exported = subprocess.run(["podman", "export", container], env=self.podman.env,
                                      capture_output=True, check=True,
                                      timeout=COMMAND_TIMEOUT).stdout
        finally:
            self.podman.run("rm", container)
        listing = subprocess.run(["tar", "t"], input=exported, capture_output=True,
                                 check=True).stdout.decode().split()
        programs = sorted(p for p in listing if p.startswith("usr/bin/") and p != "usr/bin/")
        self.assertEqual(programs, ["usr/bin/namecard-cli", "usr/bin/namecard-server"])
        for absent in ["bin/sh", "usr/bin/sh", "usr/bin/bash", "usr/bin/dpkg", "usr/bin/apt",
                       "usr/bin/apt-get", "usr/bin/gcc", "usr/bin/perl", "usr/bin/python3",
                       "usr/bin/busybox", "var/lib/dpkg/status"]:
            self.assertNotIn(absent, listing)
        self.assertIn("usr/share/fonts/truetype/wqy/wqy-microhei.ttc", listing)
        self.assertIn("usr/share/fonts/truetype/arphic/uming.ttc", listing)
        self.assertEqual(self.podman.inspect(self.image, "{{.Config.User}}"), "10001:10001")
        described = json.loads(self.podman.text("image", "inspect", self.image))[0]
        self.assertEqual(described["Healthcheck"]["Test"],
                         ["CMD", "/usr/bin/namecard-server", "--health-check",
                          "http://127.0.0.1:8080/healthz"])
        size = int(self.podman.inspect(self.image, "{{.Size}}"))
        log("image %s: %d MB, %d files and folders" % (self.image, size // 1000000, len(listing)))

    def test_2_the_shipped_deployment_runs_two_guarded_replicas(self):
        manifest = copy.deepcopy(self.deployment)
        pod = manifest["spec"]["template"]["spec"]
        with_host_paths(pod, {"/srv/forum/avatars": self.avatars})
        # podman 4.3 publishes every containerPort on the host's same port, so that two
        # replicas of one template collide (4.4 picks free ports, 4.7 publishes none, as
        # Kubernetes, for which the list is information); here the replicas are reached
        # inside their pods.
        for container in pod["containers"]:
            container.pop("ports")
        self.play([manifest])
        replicas = manifest["spec"]["replicas"]
        self.assertEqual(replicas, 2)
        name = manifest["metadata"]["name"]
        containers = ["%s-pod-%d-%s" % (name, n, name) for n in range(replicas)]
        # The probes' command, run in the image as the kubelet runs it, without a shell
        # (podman 4.3 makes a liveness probe a health check through /bin/sh, which the image
        # does not have).
        probe = pod["containers"][0]["readinessProbe"]["exec"]["command"]
        self.assertEqual(probe, pod["containers"][0]["livenessProbe"]["exec"]["command"])

        def ready(container):
            return self.podman.run("exec", container, *probe, check=False).returncode == 0

        for container in containers:
            wait_until(lambda: ready(container), READY_TIMEOUT, "%s ready" % container)
            pid = int(self.podman.inspect(container, "{{.State.Pid}}"))
            status = host_status(pid)
            self.assertEqual(status["Uid"].split()[:2], ["10001", "10001"])
            self.assertEqual(status["Gid"].split()[:2], ["10001", "10001"])
            self.assertEqual(int(status["CapEff"], 16), 0)
            self.assertEqual(int(status["CapBnd"], 16), 0)
            self.assertEqual(status["NoNewPrivs"], "1")
            self.assertEqual(self.podman.inspect(container, "{{.HostConfig.ReadonlyRootfs}}"),
                             "true")
            self.assertEqual(int(self.podman.inspect(container, "{{.HostConfig.Memory}}")),
                             448 * 1024 * 1024)
            mounts = self.podman.inspect(
                container, "{{range .Mounts}}{{.Destination}}={{.RW}} {{end}}").split()
            self.assertIn("/avatars=false", mounts)
            # Written nowhere but /tmp: the root and the avatars refuse.
            for place in ["/usr/bin", "/avatars", "/"]:
                finished = self.podman.run("exec", container, "/usr/bin/namecard-cli", "render",
                                           "--sample", "-o", place + "/x.bmp", check=False)
                self.assertNotEqual(finished.returncode, 0, place)
            self.podman.run("exec", container, "/usr/bin/namecard-cli", "render", "--sample",
                            "-o", "/tmp/x.bmp")

        # A replica's server killed as a crash would: the restart policy brings it back.
        victim = containers[0]
        pid = int(self.podman.inspect(victim, "{{.State.Pid}}"))
        os.kill(pid, signal.SIGKILL)
        started = time.monotonic()

        def restarted():
            if self.podman.inspect(victim, "{{.State.Running}}") != "true":
                return False
            new_pid = int(self.podman.inspect(victim, "{{.State.Pid}}"))
            return new_pid not in (0, pid) and ready(victim)

        wait_until(restarted, READY_TIMEOUT, "%s restarted" % victim)
        self.assertGreaterEqual(int(self.podman.inspect(victim, "{{.RestartCount}}")), 1)
        log("killed replica back and healthy after %.1f s" % (time.monotonic() - started))
        self.podman.down(yaml.safe_dump_all([manifest]))

    def replica_manifest(self, letter, port):
        """The shipped Deployment as one replica of its own, on a loopback port as a Service
        would give it an endpoint."""
        manifest = copy.deepcopy(self.deployment)
        manifest["metadata"]["name"] += "-" + letter
        manifest["spec"]["replicas"] = 1
        pod = manifest["spec"]["template"]["spec"]
        with_host_paths(pod, {"/srv/forum/avatars": self.avatars})
        for entry in pod["containers"][0]["ports"]:
            entry.update({"hostIP": "127.0.0.1", "hostPort": port})
        return yaml.safe_dump_all([manifest])

    def test_3_cards_through_published_ports_and_a_rolling_replacement(self):
        ports = {"a": free_port(), "b": free_port()}
        manifests = {letter: self.replica_manifest(letter, port) for letter, port in ports.items()}
        for letter, manifest in manifests.items():
            self.play(manifest)
        for port in ports.values():
            wait_until(lambda: healthy(port), READY_TIMEOUT, "replica on %d" % port)

        # The card through the published port is namecard-cli's, byte for byte.
        query = card_query("小明", template=2, avatar="me.jpg")
        status, served = get(ports["a"], "/card.bmp?" + query)
        self.assertEqual(status, 200, served[:200])
        reference = os.path.join(self.work, "reference.bmp")
        subprocess.run([CLI, "render", "--template", "2", "--nickname", "小明", "--signature",
                        "Hello, world", "--avatar", os.path.join(self.avatars, "me.jpg"), "-o",
                        reference], check=True, timeout=REQUEST_TIMEOUT)
        with open(reference, "rb") as file:
            self.assertEqual(served, file.read())
        status, png = get(ports["b"], "/card.png?" + query)
        self.assertEqual((status, png[:8]), (200, b"\x89PNG\r\n\x1a\n"))

        nginx = Nginx(self.work, list(ports.values()))
        self.addCleanup(nginx.stop)
        loop = RequestLoop(nginx.port)
        loop.start()
        try:
            wait_until(lambda: loop.count >= 50, READY_TIMEOUT, "first requests through nginx")
            for letter, port in ports.items():
                self.podman.play(manifests[letter], replace=True)
                wait_until(lambda: healthy(port), READY_TIMEOUT, "replica %s replaced" % letter)
                # As a rollout waits for the new pod to be ready where the traffic comes from:
                # nginx set the replica aside when it went, and tries it again only after
                # fail_timeout; the other one goes only once this one has its share again.
                container = "%s-%s-pod-0-%s" % (self.deployment["metadata"]["name"], letter,
                                                self.deployment["spec"]["template"]["spec"]
                                                ["containers"][0]["name"])

                def served_by_nginx():
                    lines = self.podman.run("logs", container).stderr.decode().splitlines()
                    return sum(line.startswith("GET / ") for line in lines) >= 20

                wait_until(served_by_nginx, READY_TIMEOUT, "replica %s back behind nginx" % letter)
        finally:
            loop.stop()
        log("rolling replacement: %d requests through nginx (%d cards), failures: %s" %
            (loop.count, loop.cards, loop.failures[:5]))
        self.assertLess(loop.count, LOOP_REQUESTS, "the loop ran out before the replacement")
        with open(os.path.join(nginx.folder, "error.log"), errors="replace") as error:
            self.assertEqual(loop.failures[:5], [], "%d failures; nginx's errors:\n%s" %
                             (len(loop.failures), "".join(error.readlines()[:15])))
        self.assertGreater(loop.cards, 0)

    def test_4_the_indexed_job_shards_make_one_batch(self):
        job = documents(BATCH_MANIFEST)[0]
        self.assertEqual(job["spec"]["completionMode"], "Indexed")
        completions = job["spec"]["completions"]
        batch = os.path.join(self.work, "batch")
        cards = os.path.join(self.work, "cards")
        os.mkdir(batch)
        os.mkdir(cards)
        os.chmod(cards, 0o777)  # written by the job's user, 10001
        shutil.copy(os.path.join(FIXTURES, "colour.jpg"), os.path.join(batch, "me.jpg"))
        os.chmod(os.path.join(batch, "me.jpg"), 0o644)
        rows = ["nickname,forum,template,avatar,output"]
        for n in range(11):
            rows.append("成员%d,Tarnwick,%d,%s,%s" % (n, n % 4 + 1, "me.jpg" if n % 3 == 0 else "",
                                                    "card%d.png" % n if n % 2 else ""))
        with open(os.path.join(batch, "members.csv"), "w", encoding="utf-8") as table:
            table.write("\n".join(rows) + "\n")
        os.chmod(os.path.join(batch, "members.csv"), 0o644)

        for index in range(completions):
            pod = copy.deepcopy(job["spec"]["template"])
            spec = pod["spec"]
            with_host_paths(spec, {"/srv/forum/batch": batch, "/srv/forum/cards": cards})
            container = spec["containers"][0]
            # What the Job controller and the kubelet do for each index.
            container.setdefault("env", []).append({"name": "JOB_COMPLETION_INDEX",
                                                     "value": str(index)})
            container["command"] = [part.replace("$(JOB_COMPLETION_INDEX)", str(index))
                                    for part in container["command"]]
            name = "%s-%d" % (job["metadata"]["name"], index)
            manifest = self.play([{"apiVersion": "v1", "kind": "Pod",
                                   "metadata": {"name": name}, "spec": spec}])
            ctr = "%s-%s" % (name, container["name"])
            exit_code = self.podman.text("wait", ctr)
            self.assertEqual(exit_code, "0", self.podman.run("logs", ctr).stderr)
            self.podman.down(manifest)

        reference = os.path.join(self.work, "unsharded")
        subprocess.run([CLI, "batch", os.path.join(batch, "members.csv"), "--out-dir",
                        reference], check=True, capture_output=True, timeout=COMMAND_TIMEOUT)
        expected = sorted(os.listdir(reference))
        self.assertEqual(len(expected), 11)
        self.assertEqual(sorted(os.listdir(cards)), expected)
        for name in expected:
            with open(os.path.join(reference, name), "rb") as a, \
                    open(os.path.join(cards, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        log("%d shards made the %d cards of one batch" % (completions, len(expected)))


class Nginx:
    """The shipped nginx site in front of the replicas' published ports, on loopback."""

    def __init__(self, work, replica_ports):
        self.folder = tempfile.mkdtemp(dir=work)
        os.chmod(self.folder, 0o755)
        for sub in ["cache", "temp"]:
            os.mkdir(os.path.join(self.folder, sub))
            os.chmod(os.path.join(self.folder, sub), 0o777)
        self.port, limited = free_port(), free_port()
        upstreams = "".join("    server 127.0.0.1:%d max_fails=1 fail_timeout=5s;\n" % p
                            for p in replica_ports)
        with open(NGINX_SITE, encoding="utf-8") as file:
            site = file.read()
        site = (site.replace("/var/cache/nginx-namecard", self.folder + "/cache")
                .replace("/var/log/nginx/namecard-access.log", self.folder + "/access.log")
                .replace("listen 127.0.0.1:8080;", "listen 127.0.0.1:%d;" % self.port)
                .replace("127.0.0.1:8090;", "127.0.0.1:%d;" % limited))
        site = "\n".join(line for line in site.split("\n")
                         if not line.startswith("    server 127.0.0.1:808"))
        site = site.replace("upstream namecard_replicas {\n",
                            "upstream namecard_replicas {\n" + upstreams)
        with open(os.path.join(self.folder, "namecard.conf"), "w") as file:
            file.write(site)
        with open(os.path.join(self.folder, "nginx.conf"), "w") as file:
            file.write("""daemon off;
master_process on;
worker_processes 1;
pid {f}/nginx.pid;
error_log {f}/error.log warn;
events {{ worker_connections 1024; }}
http {{
    access_log off;
    client_body_temp_path {f}/temp/body;
    proxy_temp_path {f}/temp/proxy;
    fastcgi_temp_path {f}/temp/fastcgi;
    uwsgi_temp_path {f}/temp/uwsgi;
    scgi_temp_path {f}/temp/scgi;
    include {f}/namecard.conf;
}}
""".format(f=self.folder))
        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        self.process = subprocess.Popen([nginx, "-p", self.folder, "-c",
                                         self.folder + "/nginx.conf", "-e",
                                         self.folder + "/error.log"])
        wait_until(lambda: self.process.poll() is not None or healthy(self.port), READY_TIMEOUT,
                   "nginx up")
        if self.process.poll() is not None:
            with open(self.folder + "/error.log") as error:
                raise AssertionError("nginx ended: " + error.read())

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class RequestLoop(threading.Thread):
    """One request after another through nginx, each on a new connection: the page, which
    the replicas serve, and every fifth a card not asked for before, which a replica draws
    (at most ten a second, under the site's limit of uncached renders). Bounded in count and
    time; every answer but 200 is a failure."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.port = port
        self.count = 0
        self.cards = 0
        self.failures = []
        self.stopping = threading.Event()

    def run(self):
        deadline = time.monotonic() + LOOP_SECONDS
        last_card = 0.0
        while (not self.stopping.is_set() and self.count < LOOP_REQUESTS
               and time.monotonic() < deadline):
            target = "/"
            if self.count % 5 == 0 and time.monotonic() - last_card >= 0.1:
                target = "/card.png?" + card_query("loop%d" % self.count, template=1)
                last_card = time.monotonic()
                self.cards += 1
            try:
                status, body = get(self.port, target)
                if status != 200:
                    self.failures.append((target, status, body[:100]))
            except OSError as error:
                self.failures.append((target, repr(error)))
            self.count += 1

    def stop(self):
        self.stopping.set()
        self.join(timeout=REQUEST_TIMEOUT * 2)


if __name__ == "__main__":
    unittest.main()

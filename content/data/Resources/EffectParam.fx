// Effects of the character and its attachments.
// Matrices are row-vector: "M * v" below is the row-vector product v * M.
// Lighting happens in view space; g_vLight is the light's position there (the eye).

[parameters]
float4x4 g_mWorldView
float4x4 g_mWorldViewProjection
float4x4 g_mViewInv
texture2d g_txScene
texturecube g_txEnvMap
float4 g_vLight 0 0 0 1
float4 g_vLightColor 1 1 1 1
float4 Diffuse 1 1 1 1
float4 Specular 0 0 0 1
float Power 32
float4 MaterialDiffuse 1 1 1 1
float4 MaterialAmbient 0 0 0 0
float4 MaterialSpecular 0 0 0 0
float4 MaterialEmissive 0 0 0 0
float MaterialPower 0

[common]
const float kAmbient = 0.35;

[vertex RenderScene]
out vec3 viewPosition;
out vec3 viewNormal;
out vec2 texCoord;
void main() {
    viewPosition = (g_mWorldView * vec4(inPosition, 1.0)).xyz;
    viewNormal = (g_mWorldView * vec4(inNormal, 0.0)).xyz;
    texCoord = inTexCoord;
    gl_Position = ToClip(g_mWorldViewProjection * vec4(inPosition, 1.0));
}

[fragment RenderScene]
in vec3 viewPosition;
in vec3 viewNormal;
in vec2 texCoord;
vec3 Shade(vec3 base, float alphaIn);
void main() {
    vec4 texel = texture(g_txScene, texCoord);
    outColor = vec4(Shade(texel.rgb * Diffuse.rgb, 1.0), texel.a * Diffuse.a);
}
vec3 Shade(vec3 base, float alphaIn) {
    vec3 n = normalize(viewNormal);
    vec3 toLight = normalize(g_vLight.xyz - viewPosition);
    vec3 toEye = normalize(-viewPosition);
    float lambert = max(dot(n, toLight), 0.0);
    float highlight = pow(max(dot(n, normalize(toLight + toEye)), 0.0), Power);
    vec3 reflected = (g_mViewInv * vec4(reflect(-toEye, n), 0.0)).xyz;
    vec3 environment = texture(g_txEnvMap, reflected).rgb;
    vec3 light = g_vLightColor.rgb * 0.5;
    return base * (kAmbient + lambert * light) + Specular.rgb * (highlight * light + environment);
}

[vertex RenderSceneNoTex]
out vec3 viewPosition;
out vec3 viewNormal;
void main() {
    viewPosition = (g_mWorldView * vec4(inPosition, 1.0)).xyz;
    viewNormal = (g_mWorldView * vec4(inNormal, 0.0)).xyz;
    gl_Position = ToClip(g_mWorldViewProjection * vec4(inPosition, 1.0));
}

[fragment RenderSceneNoTex]
in vec3 viewPosition;
in vec3 viewNormal;
vec3 Shade(vec3 base) {
    vec3 n = normalize(viewNormal);
    vec3 toLight = normalize(g_vLight.xyz - viewPosition);
    vec3 toEye = normalize(-viewPosition);
    float lambert = max(dot(n, toLight), 0.0);
    float highlight = pow(max(dot(n, normalize(toLight + toEye)), 0.0), Power);
    vec3 light = g_vLightColor.rgb * 0.5;
    return base * (kAmbient + lambert * light) + Specular.rgb * highlight * light;
}
void main() {
    outColor = vec4(Shade(Diffuse.rgb), Diffuse.a);
}

[vertex RenderSceneCharColor]
out vec3 viewPosition;
out vec3 viewNormal;
void main() {
    viewPosition = (g_mWorldView * vec4(inPosition, 1.0)).xyz;
    viewNormal = (g_mWorldView * vec4(inNormal, 0.0)).xyz;
    gl_Position = ToClip(g_mWorldViewProjection * vec4(inPosition, 1.0));
}

[fragment RenderSceneCharColor]
in vec3 viewPosition;
in vec3 viewNormal;
// The character's own colours: its materials, lit, with their highlights.
void main() {
    vec3 n = normalize(viewNormal);
    vec3 toLight = normalize(g_vLight.xyz - viewPosition);
    vec3 toEye = normalize(-viewPosition);
    float lambert = max(dot(n, toLight), 0.0);
    float shininess = max(MaterialPower, 1.0);
    float highlight = pow(max(dot(n, normalize(toLight + toEye)), 0.0), shininess);
    vec3 light = g_vLightColor.rgb * 0.5;
    vec3 base = MaterialDiffuse.rgb * Diffuse.rgb;
    vec3 color = MaterialEmissive.rgb + base * (kAmbient + lambert * light) +
                 MaterialSpecular.rgb * highlight * light * 0.5;
    outColor = vec4(color, MaterialDiffuse.a * Diffuse.a);
}
